#include "main/command_binding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/context.h"
#include "shell/testing/fake_app.h"

using namespace selvanite::app::binding;
using Json = nlohmann::json;

namespace {

// What the bound functions were called with, in order.
std::vector<Json> calls;

void move_panel(const shell::AppHandle&, const std::string& label, std::uint32_t index, bool on) {
  calls.push_back(Json::array({label, index, on}));
}

struct Answered {
  bool ok = false;
  std::string text;
};

Answered run(Handler handler, shell::CommandBody body) {
  auto answered = std::make_shared<std::optional<Answered>>();
  shell::CommandRequest request{.name = "move_panel",
                                .body = std::move(body),
                                .headers = {},
                                .window_label = "main",
                                .app = shell::AppHandle(std::make_shared<shell::testing::FakeApp>(shell::Context{})),
                                .responder = shell::Responder([answered](bool ok, std::string text) {
                                  *answered = Answered{ok, std::move(text)};
                                })};
  handler(request);
  EXPECT_TRUE(answered->has_value()) << "answered at once";
  return answered->value_or(Answered{});
}

constexpr Handler move_panel_command = bound<move_panel, text<"label">, count<"index">, flag<"on">>;

}  // namespace

TEST(CommandBinding, ReadsTheArgumentsInOrderAndTheFirstFailureRejectsBeforeAnythingRuns) {
  struct Case {
    const char* what;
    shell::CommandBody body;
    std::optional<Json> call;  // none: rejected, nothing called
    std::string answer;        // the answer's text, or the rejection's
  };
  const Case cases[] = {
      {"all three", Json::parse(R"({"on":true,"index":2,"label":"t1","other":0})"), Json::parse(R"(["t1",2,true])"),
       "null"},
      {"the first missing", Json::parse(R"({"index":2,"on":true})"), std::nullopt,
       "invalid args `label` for command `move_panel`: command move_panel missing required key label"},
      {"two wrong: the first in order wins", Json::parse(R"({"label":1,"index":-1,"on":true})"), std::nullopt,
       "invalid args `label` for command `move_panel`: invalid type: integer `1`, expected a string"},
      {"the second wrong", Json::parse(R"({"label":"t1","index":-1,"on":true})"), std::nullopt,
       "invalid args `index` for command `move_panel`: invalid value: integer `-1`, expected u32"},
      {"the last wrong", Json::parse(R"({"label":"t1","index":0,"on":"yes"})"), std::nullopt,
       "invalid args `on` for command `move_panel`: invalid type: string \"yes\", expected a boolean"},
      {"a byte body", shell::RawBody{1, 2}, std::nullopt,
       "invalid args `label` for command `move_panel`: command move_panel expected a value for key label but the IPC "
       "call used a bytes payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    const Answered answered = run(move_panel_command, c.body);
    EXPECT_EQ(answered.ok, c.call.has_value());
    EXPECT_EQ(answered.ok ? answered.text : Json::parse(answered.text).get<std::string>(), c.answer);
    EXPECT_EQ(calls, c.call ? std::vector<Json>{*c.call} : std::vector<Json>{});
  }
}

TEST(CommandBinding, TheResultIsTheAnswer) {
  struct Case {
    const char* what;
    Handler handler;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"a text as it is", bound<[](const shell::AppHandle&) { return std::string(R"({"a":1})"); }>, true, R"({"a":1})"},
      {"JSON as its text", bound<[](const shell::AppHandle&) {
         return Json{{"b", "\xff"}};
       }>,
       true, "{\"b\":\"\xEF\xBF\xBD\"}"},
      {"nothing as null", bound<[](const shell::AppHandle&, std::optional<std::string>) {}, optional_text<"t">>, true,
       "null"},
      {"a refusal as its text", bound<[](const shell::AppHandle&) -> selvanite::Result<void> {
         return std::unexpected(selvanite::Error{"no"});
       }>,
       false, "no"},
      {"a value that came", bound<[](const shell::AppHandle&) -> selvanite::Result<Json> { return Json(3); }>, true,
       "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answered answered = run(c.handler, Json::object());
    EXPECT_EQ(answered.ok, c.ok);
    EXPECT_EQ(answered.text, c.ok ? c.text : Json(c.text).dump());
  }
}
