// What pages may ask of the dialog plugin, and the answers they get.
#include "plugins/dialog_request.h"

#include <gtest/gtest.h>

namespace {

using shell::plugins::FileRequest;
using shell::plugins::MessageButtons;
using shell::plugins::MessageKind;
using Json = nlohmann::json;

struct MessageCase {
  const char* args;
  MessageKind kind;
  MessageButtons buttons;
  const char* title;  // nullptr: none given
};

TEST(DialogRequest, Messages) {
  const MessageCase cases[] = {
      {R"({"message": "Saved"})", MessageKind::Info, MessageButtons::Ok, nullptr},
      {R"({"message": "Sure?", "kind": "warning", "buttons": "ok-cancel", "title": "T"})", MessageKind::Warning,
       MessageButtons::OkCancel, "T"},
      {R"({"options": {"message": "x", "kind": "Error", "buttons": "YesNo"}})", MessageKind::Error,
       MessageButtons::YesNo, nullptr},
      {R"({"message": "x", "kind": null, "buttons": "yes_no", "title": null})", MessageKind::Info,
       MessageButtons::YesNo, nullptr},
  };
  for (const auto& c : cases) {
    const auto request = shell::plugins::decode_message_request(Json::parse(c.args));
    ASSERT_TRUE(request.has_value()) << c.args << ": " << request.error().text;
    EXPECT_EQ(request->kind, c.kind) << c.args;
    EXPECT_EQ(request->buttons, c.buttons) << c.args;
    EXPECT_EQ(request->title, c.title ? std::optional<std::string>(c.title) : std::nullopt) << c.args;
  }
}

TEST(DialogRequest, MessageRefusals) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({})", "missing field `message`"},
      {R"({"message": 3})", "invalid type: integer `3`, expected a string"},
      {R"({"message": "x", "kind": "fatal"})", "unknown variant `fatal`, expected one of `info`, `warning`, `error`"},
      {R"({"message": "x", "buttons": "maybe"})",
       "unknown variant `maybe`, expected one of `ok`, `ok-cancel`, `yes-no`"},
      {R"({"message": "x", "title": []})", "invalid type: sequence, expected a string"},
      {R"("x")", "invalid type: string \"x\", expected struct MessageDialogOptions"},
  };
  for (const auto& [args, text] : cases) {
    const auto request = shell::plugins::decode_message_request(Json::parse(args));
    ASSERT_FALSE(request.has_value()) << args;
    EXPECT_EQ(request.error().text, text) << args;
  }
}

TEST(DialogRequest, FilePickers) {
  const auto open = shell::plugins::decode_file_request(
      Json::parse(R"({"options": {"directory": true, "multiple": true, "title": "Folder",
        "defaultPath": "/home", "filters": [{"name": "Logs", "extensions": ["txt", ".log"]}]}})"),
      false);
  ASSERT_TRUE(open.has_value()) << open.error().text;
  EXPECT_TRUE(open->directory);
  EXPECT_TRUE(open->multiple);
  EXPECT_FALSE(open->save);
  EXPECT_EQ(open->title, "Folder");
  EXPECT_EQ(open->default_path, "/home");
  ASSERT_EQ(open->filters.size(), 1u);
  EXPECT_EQ(open->filters[0].name, "Logs");
  EXPECT_EQ(open->filters[0].extensions, (std::vector<std::string>{"txt", "log"}));

  // A save dialog has no folder or multiple choice.
  const auto save = shell::plugins::decode_file_request(
      Json::parse(R"({"directory": true, "multiple": true, "defaultPath": "/tmp/a.txt"})"), true);
  ASSERT_TRUE(save.has_value());
  EXPECT_TRUE(save->save);
  EXPECT_FALSE(save->directory);
  EXPECT_FALSE(save->multiple);

  for (const char* empty : {"null", "{}"}) {
    const auto plain = shell::plugins::decode_file_request(Json::parse(empty), false);
    ASSERT_TRUE(plain.has_value()) << empty;
    EXPECT_FALSE(plain->directory);
    EXPECT_TRUE(plain->filters.empty());
  }

  const std::pair<const char*, const char*> refusals[] = {
      {R"({"directory": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"filters": {}})", "invalid type: map, expected a sequence"},
      {R"({"filters": [{"name": "x"}]})", "missing field `extensions`"},
      {R"({"filters": [{"extensions": [1]}]})", "invalid type: integer `1`, expected a string"},
      {R"({"defaultPath": 1.5})", "invalid type: floating point `1.5`, expected a string"},
  };
  for (const auto& [args, text] : refusals) {
    const auto request = shell::plugins::decode_file_request(Json::parse(args), false);
    ASSERT_FALSE(request.has_value()) << args;
    EXPECT_EQ(request.error().text, text) << args;
  }
}

TEST(DialogRequest, Answers) {
  EXPECT_EQ(shell::plugins::message_answer(MessageButtons::Ok, false), "ok");
  EXPECT_EQ(shell::plugins::message_answer(MessageButtons::OkCancel, true), "ok");
  EXPECT_EQ(shell::plugins::message_answer(MessageButtons::OkCancel, false), "cancel");
  EXPECT_EQ(shell::plugins::message_answer(MessageButtons::YesNo, true), "yes");
  EXPECT_EQ(shell::plugins::message_answer(MessageButtons::YesNo, false), "no");

  FileRequest single;
  FileRequest multiple;
  multiple.multiple = true;
  EXPECT_EQ(shell::plugins::file_answer(single, {}), nullptr);
  EXPECT_EQ(shell::plugins::file_answer(multiple, {}), nullptr);
  EXPECT_EQ(shell::plugins::file_answer(single, {"/a"}), "/a");
  EXPECT_EQ(shell::plugins::file_answer(multiple, {"/a", "/b"}), Json::array({"/a", "/b"}));
}

}  // namespace
