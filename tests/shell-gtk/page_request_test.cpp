#include "gtk/page_request.h"

#include <gtest/gtest.h>

namespace {

using namespace shell::gtk;

TEST(PageRequest, OriginsOfUrls) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"selvanite://localhost/track.html", "selvanite://localhost"},
      {"SELVANITE://LocalHost/track.html?x#y", "selvanite://localhost"},
      {"selvanite://localhost", "selvanite://localhost"},
      {"selvanite://localhost:8080/a", "selvanite://localhost:8080"},
      {"https://user@evil.example/a", "https://evil.example"},
      {"selvanite://localhost.evil/a", "selvanite://localhost.evil"},
      {"about:blank", ""},
      {"", ""},
      {"://x/", ""},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

TEST(PageRequest, OnlyThePageOriginIsLocal) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"selvanite://localhost/track.html", true},
      {"selvanite://localhost/", true},
      {"selvanite://other/track.html", false},
      {"https://localhost/track.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, local] : cases) {
    const auto origin = call_origin("main", uri);
    EXPECT_EQ(origin.local, local) << uri;
    EXPECT_EQ(origin.window_label, "main");
    EXPECT_EQ(origin.webview_label, "main");
    EXPECT_EQ(origin.origin_url, local ? "" : origin_of(uri)) << uri;
  }
}

TEST(PageRequest, PageUrls) {
  EXPECT_EQ(page_url("track.html"), "selvanite://localhost/track.html");
  EXPECT_EQ(page_url("/hud.html"), "selvanite://localhost/hud.html");
}

TEST(PageRequest, ParsesTheBridgeMessage) {
  struct Case {
    std::string text;
    std::string error;  // "" when it parses
    std::string name;
    shell::Json args;
  };
  const std::vector<Case> cases{
      {R"({"key":"k","cmd":"status","args":"{\"a\":1}"})", "", "status", {{"a", 1}}},
      {R"({"key":"k","cmd":"status","args":"null"})", "", "status", shell::Json::object()},
      {R"({"key":"k","cmd":"status"})", "", "status", shell::Json::object()},
      {R"({"key":"k","cmd":"x","args":"[1,2]"})", "", "x", {1, 2}},
      {R"({"key":"k","cmd":"x","args":"{nope"})", "invalid request: arguments are not JSON", "", {}},
      {R"({"key":"k","args":"{}"})", "invalid request: no command name", "", {}},
      {R"({"key":"k","cmd":5})", "invalid request: no command name", "", {}},
      {R"(["k","status"])", "invalid request: not a JSON object", "", {}},
      {"not json", "invalid request: not a JSON object", "", {}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_page_request(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(parsed) << c.text;
      EXPECT_EQ(parsed.error().text, c.error);
      continue;
    }
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().text;
    EXPECT_EQ(parsed->name, c.name);
    EXPECT_EQ(parsed->args, c.args);
    EXPECT_EQ(parsed->key, "k");
  }
}

TEST(PageRequest, DeepArgumentsAreAnArgumentError) {
  auto message = [](const std::string& cmd, const std::string& args) {
    return shell::Json{{"key", "k"}, {"cmd", cmd}, {"args", args}}.dump();
  };
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string cmd;
    std::string args;
    std::string error;  // "" when it parses
  };
  const std::vector<Case> cases{
      {"tables_grid", R"({"grid":)" + nested(100000) + "}",
       "invalid args `grid` for command `tables_grid`: nested deeper than 512 levels"},
      {"plugin:event|emit", R"({"event":"x","payload":{"a":)" + nested(600) + "}}",
       "invalid args `payload` for command `plugin:event|emit`: nested deeper than 512 levels"},
      {"x",
       R"({"a\"b":"[{",)"
       R"("c\u0041":)" +
           nested(513) + "}",
       "invalid args `cA` for command `x`: nested deeper than 512 levels"},
      {"x", nested(513), "invalid args for command `x`: nested deeper than 512 levels"},
      {"x", R"({"grid":)" + nested(511) + "}", ""},
      {"x", nested(512), ""},
      {"x", R"({"text":")" + std::string(100000, '[') + R"("})", ""},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_page_request(message(c.cmd, c.args));
    ASSERT_EQ(parsed.has_value(), c.error.empty()) << c.args.substr(0, 40);
    if (!parsed) {
      EXPECT_EQ(parsed.error().text, c.error);
    }
  }
  EXPECT_EQ(parse_page_request(R"({"key":"k","cmd":"x","more":)" + nested(20) + "}").error().text,
            "invalid request: nested too deeply");
}

TEST(PageRequest, KeyCheck) {
  EXPECT_TRUE(check_invoke_key("abcde", "abcde"));
  const std::vector<std::pair<std::string, std::string>> refused{
      {"", "request refused: no invoke key"},
      {"abcdf", "request refused: wrong invoke key"},
      {"abcd", "request refused: wrong invoke key"},
      {"abcdef", "request refused: wrong invoke key"},
  };
  for (const auto& [given, text] : refused) {
    const auto checked = check_invoke_key("abcde", given);
    ASSERT_FALSE(checked) << given;
    EXPECT_EQ(checked.error().text, text);
  }
}

TEST(PageRequest, CommandOfARawBodyPath) {
  const std::vector<std::pair<std::string, std::string>> good{
      {"/__invoke/api_upload", "api_upload"},
      {"/__invoke/plugin%3Aapp%7Cversion", "plugin:app|version"},
      {"/__invoke/plugin:app|version", "plugin:app|version"},
  };
  for (const auto& [path, name] : good) {
    const auto parsed = invoke_path_command(path);
    ASSERT_TRUE(parsed) << path;
    EXPECT_EQ(*parsed, name);
  }
  for (const std::string path : {"/__invoke/", "/track.html", "/__invoke/a%2", "/__invoke/%zz"}) {
    EXPECT_FALSE(invoke_path_command(path)) << path;
  }
}

TEST(PageRequest, ReplyEnvelopes) {
  EXPECT_EQ(reply_envelope(true, "null"), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_envelope(false, R"("Command x not found")"), R"({"ok":false,"value":"Command x not found"})");
  EXPECT_EQ(shell::Json::parse(reply_envelope(true, R"({"a":[1]})")),
            shell::Json({{"ok", true}, {"value", {{"a", {1}}}}}));
}

}  // namespace
