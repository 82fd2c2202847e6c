#include "gtk/command_router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "config/permission_tables.h"
#include "gtk/page_request.h"
#include "shell/testing/fake_app.h"

namespace {

using shell::Json;
using shell::testing::FakeApp;

// The recording backend, keeping the options each window was built with.
class App : public FakeApp {
 public:
  using FakeApp::FakeApp;
  shell::Result<shell::WindowOptions> window_options(std::string_view label) override {
    if (auto* found = window(label)) return found->options;
    return selvanite::fail("window not found");
  }
};

class DeepLinkStub : public shell::Plugin {
 public:
  std::string_view name() const override { return "deep-link"; }
  bool handle(shell::PluginCall& call) override {
    if (call.command != "get_current") return false;
    call.responder.answer(Json::array({"tavelrune://x"}));
    return true;
  }
};

// The plugin commands the pages may use, answered as their plugins would.
class PluginStub : public shell::Plugin {
 public:
  PluginStub(std::string name, std::vector<std::string> commands)
      : m_name(std::move(name)), m_commands(std::move(commands)) {}
  std::string_view name() const override { return m_name; }
  bool handle(shell::PluginCall& call) override {
    if (std::find(m_commands.begin(), m_commands.end(), call.command) == m_commands.end()) return false;
    call.responder.answer(nullptr);
    return true;
  }

 private:
  std::string m_name;
  std::vector<std::string> m_commands;
};

// NOLINTNEXTLINE(bugprone-exception-escape): only nlohmann's branch for a null value, never taken here
struct Answer {
  bool ok = false;
  Json value;
  friend bool operator==(const Answer&, const Answer&) = default;
};

void PrintTo(const Answer& answer, std::ostream* out) {
  *out << (answer.ok ? "answer " : "rejection ") << answer.value.dump();
}

constexpr const char* overlay = "hud-0123456789abcdef";

shell::WindowOptions window(std::string label, std::string page, std::string title) {
  shell::WindowOptions options;
  options.label = std::move(label);
  options.page = std::move(page);
  options.title = std::move(title);
  return options;
}

class CommandRouterTest : public ::testing::Test {
 protected:
  CommandRouterTest() {
    shell::Context context;
    context.product_name = "Tavelrune";
    context.version = {0, 1, 3};
    context.identifier = "app.tavelrune.tracker";
    app = std::make_shared<App>(std::move(context));
    shell::WindowOptions main = window("main", "track.html", "Tavelrune");
    main.width = 1280;
    main.height = 860;
    main.decorations = false;
    main.theme = shell::Theme::Light;
    app->add_window(main);
    app->add_window(window(overlay, "hud.html", "HUD"));
    app->add_window(window("opponent", "opponent.html", "Tavelrune"));
    routes.permissions = &permissions;
    routes.plugins = {&deep_link};
    routes.events = &events;
    routes.invoke = [](shell::CommandRequest& request) {
      if (request.name == "status") {
        request.responder.answer(Json{{"ok", 1}});
        return true;
      }
      if (request.name == "boom") throw std::runtime_error("kaput");
      return false;
    };
  }

  Answer call(const std::string& label, const std::string& name, Json args = Json::object(),
              std::string page = "selvanite://localhost/track.html") {
    Answer answer;
    shell::Responder responder([&](bool ok, std::string text) { answer = {ok, Json::parse(text)}; });
    shell::gtk::route_command(
        routes, {name, shell::CommandBody(std::move(args)), {}, label, shell::AppHandle(app), std::move(responder)},
        shell::gtk::call_origin(label, page));
    return answer;
  }

  static Answer ok(Json value) { return {true, std::move(value)}; }
  static Answer refused(std::string text) { return {false, Json(std::move(text))}; }
  static Answer acl(const std::string& name) { return refused("Command " + name + " not allowed by ACL"); }

  std::shared_ptr<App> app;
  shell::Permissions permissions = selvanite::config::permission_tables();
  DeepLinkStub deep_link;
  shell::gtk::EventHub events;
  shell::gtk::CommandRoutes routes;
};

TEST_F(CommandRouterTest, EachCallIsJudgedThenAnsweredOnce) {
  struct Case {
    std::string label;
    std::string name;
    Json args;
    Answer expected;
  };
  const std::vector<Case> cases{
      {"main", "plugin:window|minimize", {}, ok(nullptr)},
      {"main", "plugin:window|toggle_maximize", {}, ok(nullptr)},
      {"main", "plugin:window|is_maximized", {}, ok(true)},  // toggled just before
      {overlay, "plugin:window|is_maximized", {}, ok(false)},
      {"opponent", "plugin:window|is_maximized", {}, ok(false)},
      {"main", "plugin:window|title", {}, ok("Tavelrune")},
      {"main", "plugin:window|inner_size", {}, ok({{"width", 1280}, {"height", 860}})},
      {"main", "plugin:window|is_decorated", {}, ok(false)},
      {overlay, "plugin:window|is_decorated", {}, ok(true)},
      {"main", "plugin:window|theme", {}, ok("light")},
      {"main", "plugin:window|start_dragging", {}, ok(nullptr)},
      {"main",
       "plugin:window|close",
       {{"label", "opponent"}},
       refused("window commands act on the calling window only")},
      {overlay, "plugin:window|close", {}, acl("plugin:window|close")},
      {"opponent", "plugin:window|minimize", {}, acl("plugin:window|minimize")},
      {"main", "plugin:Window|close", {}, acl("plugin:Window|close")},
      {"main", "plugin:window|set_title", {{"value", "x"}}, acl("plugin:window|set_title")},
      {"main", "plugin:app|version", {}, ok("0.1.3")},
      {overlay, "plugin:app|name", {}, ok("Tavelrune")},
      {"opponent", "plugin:app|identifier", {}, ok("app.tavelrune.tracker")},
      {"main", "plugin:app|shell_version", {}, ok("0.1.3")},
      {"main",
       "plugin:event|listen",
       {},
       refused("invalid args `event` for command `plugin:event|listen`: command "
               "plugin:event|listen missing required key event")},
      {"main",
       "plugin:event|listen",
       {{"event", "a b"}},
       refused("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")},
      {"main", "plugin:event|emit_to", {{"target", "nope"}, {"event", "x"}}, refused("window not found")},
      {"main",
       "plugin:event|unlisten",
       {{"event", "x"}, {"eventId", -1}},
       refused("invalid args `eventId` for command `plugin:event|unlisten`: invalid type: "
               "integer `-1`, expected an unsigned integer")},
      {"main", "plugin:deep-link|get_current", {}, ok({"tavelrune://x"})},
      {"opponent", "plugin:deep-link|get_current", {}, acl("plugin:deep-link|get_current")},
      {"main", "plugin:notification|notify", {}, acl("plugin:notification|notify")},
      {"main", "plugin:global-shortcut|register", {}, acl("plugin:global-shortcut|register")},
      {"main", "status", {}, ok({{"ok", 1}})},
      {overlay, "status", {}, ok({{"ok", 1}})},
      {"main", "Status", {}, refused("Command Status not found")},
      {"main", "boom", {}, refused("command boom failed: kaput")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.label, c.name, c.args), c.expected) << c.label << " " << c.name;
  }
  EXPECT_EQ(app->window("main")->ops,
            (std::vector<shell::WindowOp>{shell::WindowOp::Minimize, shell::WindowOp::ToggleMaximize,
                                          shell::WindowOp::StartDragging}));
  EXPECT_TRUE(app->window(overlay)->ops.empty());
  EXPECT_TRUE(app->window("opponent")->ops.empty());
}

TEST_F(CommandRouterTest, EveryGrantedNameSettlesAtOnceWorkingOrNotAvailable) {
  PluginStub dialog("dialog", {"message", "open", "save"});
  PluginStub opener("opener", {"open_url", "reveal_item_in_dir"});
  routes.plugins = {&deep_link, &dialog, &opener};
  // What works here; every other granted name is refused as not available.
  const std::set<std::string> working{"plugin:app|bundle_type",
                                      "plugin:app|identifier",
                                      "plugin:app|name",
                                      "plugin:app|register_listener",
                                      "plugin:app|remove_listener",
                                      "plugin:app|shell_version",
                                      "plugin:app|supports_multiple_windows",
                                      "plugin:app|version",
                                      "plugin:deep-link|get_current",
                                      "plugin:dialog|message",
                                      "plugin:dialog|open",
                                      "plugin:dialog|save",
                                      "plugin:event|emit",
                                      "plugin:event|emit_to",
                                      "plugin:event|listen",
                                      "plugin:event|unlisten",
                                      "plugin:opener|open_url",
                                      "plugin:opener|reveal_item_in_dir",
                                      "plugin:window|close",
                                      "plugin:window|get_all_windows",
                                      "plugin:window|inner_position",
                                      "plugin:window|inner_size",
                                      "plugin:window|internal_toggle_maximize",
                                      "plugin:window|is_always_on_top",
                                      "plugin:window|is_closable",
                                      "plugin:window|is_decorated",
                                      "plugin:window|is_enabled",
                                      "plugin:window|is_focused",
                                      "plugin:window|is_fullscreen",
                                      "plugin:window|is_maximizable",
                                      "plugin:window|is_maximized",
                                      "plugin:window|is_minimizable",
                                      "plugin:window|is_minimized",
                                      "plugin:window|is_resizable",
                                      "plugin:window|is_visible",
                                      "plugin:window|maximize",
                                      "plugin:window|minimize",
                                      "plugin:window|outer_position",
                                      "plugin:window|outer_size",
                                      "plugin:window|scale_factor",
                                      "plugin:window|start_dragging",
                                      "plugin:window|theme",
                                      "plugin:window|title",
                                      "plugin:window|toggle_maximize",
                                      "plugin:window|unmaximize"};
  const std::set<std::string> main_only{
      "plugin:deep-link|get_current", "plugin:dialog|message",        "plugin:dialog|open",
      "plugin:dialog|save",           "plugin:window|close",          "plugin:window|maximize",
      "plugin:window|minimize",       "plugin:window|start_dragging", "plugin:window|toggle_maximize",
      "plugin:window|unmaximize"};
  const std::set<std::string> main_and_opponent{"plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"};
  ASSERT_EQ(permissions.allowed.size(), 104u);

  std::map<std::string, std::size_t> granted;
  for (const std::string label : {"main", overlay, "opponent"}) {
    for (const auto& [name, entries] : permissions.allowed) {
      if (!app->window(label)) app->add_window(window(label, "page.html", "Tavelrune"));  // closed by a call before
      const bool allowed = main_only.contains(name)           ? label == "main"
                           : main_and_opponent.contains(name) ? label != overlay
                                                              : true;
      const Json args = {{"event", "selv-x"}, {"target", label}, {"eventId", 1}, {"payload", nullptr}};
      const Answer got = call(label, name, args);
      SCOPED_TRACE(label + " " + name + ": " + got.value.dump());
      ASSERT_FALSE(got.value.is_null() && !got.ok) << "not settled";
      if (!allowed) {
        EXPECT_EQ(got, acl(name));
      } else if (working.contains(name)) {
        ++granted[label];
        EXPECT_TRUE(got.ok || (got.value.is_string() && !got.value.get<std::string>().starts_with("Command ")));
      } else {
        ++granted[label];
        EXPECT_EQ(got, refused("Command " + name + " is not available here"));
      }
    }
  }
  EXPECT_EQ(granted, (std::map<std::string, std::size_t>{{"main", 104}, {overlay, 92}, {"opponent", 94}}));
}

TEST_F(CommandRouterTest, PagesOfAnotherOriginAreRefusedEveryCommand) {
  for (const std::string name : {"status", "plugin:app|version", "plugin:window|close"}) {
    EXPECT_EQ(call("main", name, {}, "https://evil.example/track.html"), acl(name)) << name;
  }
  EXPECT_TRUE(app->window("main")->ops.empty());
}

TEST_F(CommandRouterTest, ListeningAndEmittingEvents) {
  const Answer listened = call("main", "plugin:event|listen", {{"event", "hud-toggle"}, {"handler", 3}});
  ASSERT_TRUE(listened.ok);
  ASSERT_TRUE(listened.value.is_number_unsigned());
  EXPECT_TRUE(events.listens("main", "hud-toggle"));
  EXPECT_FALSE(events.listens(overlay, "hud-toggle"));

  EXPECT_EQ(call(overlay, "plugin:event|emit", {{"event", "hud-layout-save"}, {"payload", {{"a", 1}}}}), ok(nullptr));
  EXPECT_EQ(call("main", "plugin:event|emit_to",
                 {{"target", {{"kind", "WebviewWindow"}, {"label", overlay}}}, {"event", "hud"}, {"payload", 2}}),
            ok(nullptr));
  const auto emitted = app->emitted();
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].label, "");
  EXPECT_EQ(emitted[0].event, "hud-layout-save");
  EXPECT_EQ(emitted[0].payload, Json({{"a", 1}}));
  EXPECT_EQ(emitted[1].label, overlay);
  EXPECT_EQ(emitted[1].payload, Json(2));

  EXPECT_EQ(call("main", "plugin:event|unlisten", {{"event", "hud-toggle"}, {"eventId", listened.value}}), ok(nullptr));
  EXPECT_FALSE(events.listens("main", "hud-toggle"));
}

TEST_F(CommandRouterTest, RawBodiesReachTheProgramsHandlerWithTheirHeaders) {
  shell::RawBody seen_body;
  std::map<std::string, std::string> seen_headers;
  routes.invoke = [&](shell::CommandRequest& request) {
    seen_body = std::get<shell::RawBody>(request.body);
    seen_headers = request.headers;
    request.responder.answer(nullptr);
    return true;
  };
  Answer answer;
  shell::Responder responder([&](bool ok, std::string text) { answer = {ok, Json::parse(text)}; });
  shell::gtk::route_command(routes,
                            {"api_upload",
                             shell::CommandBody(shell::RawBody{1, 2, 3}),
                             {{"x-path", "/api/x"}},
                             "main",
                             shell::AppHandle(app),
                             std::move(responder)},
                            shell::gtk::call_origin("main", "selvanite://localhost/track.html"));
  EXPECT_EQ(answer, ok(nullptr));
  EXPECT_EQ(seen_body, (shell::RawBody{1, 2, 3}));
  EXPECT_EQ(seen_headers, (std::map<std::string, std::string>{{"x-path", "/api/x"}}));
}

TEST_F(CommandRouterTest, AHandlerThatKeepsTheCallAnswersLater) {
  std::optional<shell::Responder> kept;
  routes.invoke = [&](shell::CommandRequest& request) {
    kept = std::move(request.responder);
    return true;
  };
  Answer answer;
  shell::Responder responder([&](bool ok, std::string text) { answer = {ok, Json::parse(text)}; });
  shell::gtk::route_command(
      routes,
      {"api_fetch", shell::CommandBody(Json::object()), {}, "main", shell::AppHandle(app), std::move(responder)},
      shell::gtk::call_origin("main", "selvanite://localhost/track.html"));
  EXPECT_EQ(answer, Answer{});  // not answered yet
  kept->answer(Json{{"status", 200}});
  EXPECT_EQ(answer, ok({{"status", 200}}));
}

}  // namespace
