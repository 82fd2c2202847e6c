// Hotkey bindings: the rows, the registration pass with its refusals, pause and resume, and the
// plugin's handler.
#include "hotkeys/bindings.h"

#include <gtest/gtest.h>

#include "hotkeys/virtual_keys.h"
#include "labelled_window.h"
#include "main/dispatcher.h"
#include "shell/testing/fake_app.h"
#include "shell/testing/fake_global_shortcut.h"

namespace selvanite::hotkeys {
namespace {

using nlohmann::json;

class Bindings : public ::testing::Test {
 protected:
  Bindings() {
    reset_for_test();
    core->add_plugin(typeid(shell::GlobalShortcut), &plugin);
  }

  // Runs a pass and gives its log lines.
  std::string pass(std::map<std::string, std::string> overrides) {
    ::testing::internal::CaptureStderr();
    register_hotkeys(app, std::move(overrides));
    return ::testing::internal::GetCapturedStderr();
  }

  json row(const std::string& action) {
    for (const auto& r : current_hotkeys()) {
      if (r["action"] == action) return r;
    }
    return nullptr;
  }

  std::shared_ptr<shell::testing::FakeApp> core = std::make_shared<shell::testing::FakeApp>();
  shell::AppHandle app{core};
  shell::testing::FakeGlobalShortcut plugin;
};

TEST_F(Bindings, BeforeAnyPassEveryRowShowsItsDefault) {
  const json rows = current_hotkeys();
  ASSERT_EQ(rows.size(), 23u);
  EXPECT_EQ(rows[0], json::parse(R"({"action":"mark","key":"F9","default":"F9","error":null})"));
  EXPECT_EQ(rows[22], json::parse(R"({"action":"size_8","key":"","default":"","error":null})"));
  EXPECT_EQ(rows.dump().substr(0, 57), R"([{"action":"mark","default":"F9","error":null,"key":"F9"})");
}

TEST_F(Bindings, APassBindsTheDefaultsAndTheOverrides) {
  EXPECT_EQ(pass({}), "");
  EXPECT_EQ(plugin.registered().size(), 12u);
  for (const auto& r : current_hotkeys()) {
    EXPECT_EQ(r["key"], r["default"]);
    EXPECT_EQ(r["error"], nullptr);
  }
  // The next pass unbinds everything first; the map stands whole, names without a row too.
  plugin.clear_calls();
  EXPECT_EQ(pass({{"mark", ""}, {"call", "Ctrl+KeyC"}, {"nonsense", "F1"}}), "");
  const auto calls = plugin.calls();
  ASSERT_EQ(calls.size(), 12u + 12u);
  EXPECT_EQ(calls[0], "-F9");
  EXPECT_EQ(calls[12], "+Ctrl+Alt+ArrowRight");
  EXPECT_EQ(calls.back(), "+Ctrl+KeyC");
  EXPECT_FALSE(plugin.registered().contains("F9"));
  EXPECT_FALSE(plugin.registered().contains("F1"));
  EXPECT_EQ(row("mark"), json::parse(R"({"action":"mark","key":"","default":"F9","error":null})"));
  EXPECT_EQ(row("call"), json::parse(R"({"action":"call","key":"Ctrl+KeyC","default":"","error":null})"));
  // An empty map goes back to the defaults.
  (void)pass({});
  EXPECT_EQ(row("call")["key"], "");
  EXPECT_TRUE(plugin.registered().contains("F9"));
}

TEST_F(Bindings, BadAndRefusedAcceleratorsAreTheirRowsAlone) {
  plugin.refuse("Ctrl+Alt+KeyU", "held by another program");
  plugin.refuse("Escape", "held by another program");
  const std::string log = pass({{"call", "Ctrl+Nope"}, {"fold", "Escape"}, {"raise", "Ctrl++KeyR"}});
  EXPECT_NE(log.find("[selvanite] hotkey urgent = Ctrl+Alt+KeyU refused by the window system (held by another "
                     "program): read by the input hook\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Windows"), std::string::npos) << "no Windows here: " << log;
  EXPECT_NE(log.find("[selvanite] hotkey call = Ctrl+Nope not read | Error: "), std::string::npos);
  EXPECT_NE(log.find("[selvanite] hotkey fold = Escape not held | Error: held by another program\n"),
            std::string::npos);
  EXPECT_EQ(row("urgent")["error"], nullptr);
  EXPECT_EQ(hook_hotkey_action(0x55, 0x9), "urgent");
  EXPECT_EQ(hook_hotkey_action(0x55, 0x8), std::nullopt);  // exact modifiers only
  EXPECT_EQ(row("fold")["error"], "held by another program");
  EXPECT_TRUE(row("call")["error"].get<std::string>().find("Nope") != std::string::npos);
  EXPECT_TRUE(row("raise")["error"].is_string());
  // Every other row is bound as before.
  EXPECT_EQ(plugin.registered().size(), 11u);
  // The next pass replaces the hook list whole.
  (void)pass({});
  EXPECT_EQ(hook_hotkey_action(0x55, 0x9), "urgent");
  (void)pass({{"urgent", ""}});
  EXPECT_EQ(hook_hotkey_action(0x55, 0x9), std::nullopt);
}

// Key texts of a mebibyte on every row: each is echoed in its log line and its error cut to a few
// hundred bytes with its length, so the log stays small.
TEST_F(Bindings, HugeKeyTextsAreEchoedCut) {
  const std::string huge(1 << 20, 'Q');
  std::map<std::string, std::string> overrides;
  for (const auto& r : current_hotkeys()) overrides[r["action"].get<std::string>()] = huge;
  const std::string log = pass(overrides);
  EXPECT_LT(log.size(), 23u * 1024u);
  EXPECT_NE(log.find("[selvanite] hotkey mark = " + std::string(200, 'Q') + "\u2026 (1048576 bytes) not read"),
            std::string::npos)
      << log.substr(0, 2000);
  const std::string error = row("mark")["error"].get<std::string>();
  EXPECT_LT(error.size(), 1024u);
  EXPECT_NE(error.find("(1048576 bytes)"), std::string::npos) << error;
}

TEST_F(Bindings, PauseUnbindsAndResumeBindsAgainOnce) {
  (void)pass({});
  plugin.clear_calls();
  hotkeys_pause(app, true);
  EXPECT_TRUE(hotkeys_paused());
  EXPECT_TRUE(plugin.registered().empty());
  hotkeys_pause(app, true);  // refusals ignored
  hotkeys_pause(app, false);
  EXPECT_FALSE(hotkeys_paused());
  EXPECT_EQ(plugin.registered().size(), 12u);
  EXPECT_EQ(plugin.calls().size(), 12u * 3);
  // A pass while paused binds live; the flag stays until resumed.
  hotkeys_pause(app, true);
  (void)pass({});
  EXPECT_EQ(plugin.registered().size(), 12u);
  EXPECT_TRUE(hotkeys_paused());
}

TEST_F(Bindings, APressIsLookedUpAndRunOnTheEventLoop) {
  (void)pass({{"hud", "Ctrl+Alt+KeyH"}});
  add_window(*core, "main");
  const auto press = [&](const std::string& text, shell::ShortcutState state) {
    on_shortcut(app, *shell::parse_shortcut(text), state);
  };
  press("Ctrl+Alt+KeyH", shell::ShortcutState::Released);
  press("Ctrl+Alt+KeyJ", shell::ShortcutState::Pressed);
  press("Ctrl+Alt+KeyH", shell::ShortcutState::Pressed);
  // Nothing runs on the plugin's thread: the lookup waits for the event loop.
  EXPECT_TRUE(core->emitted().empty());
  core->run_pending();
  ASSERT_EQ(core->emitted().size(), 1u);
  EXPECT_EQ(core->emitted()[0].label, "main");
  EXPECT_EQ(core->emitted()[0].event, "hud-toggle");
  EXPECT_EQ(core->emitted()[0].payload, nullptr);
}

TEST_F(Bindings, TheCommandsAnswerTheRows) {
  const auto call = [&](const std::string& name, json args) {
    auto answered = std::make_shared<std::string>();
    shell::CommandRequest request{name, shell::CommandBody{args},
                                  {},   "main",
                                  app,  shell::Responder([answered](bool, std::string text) { *answered = text; })};
    EXPECT_TRUE(app::invoke_handler(request));
    return *answered;
  };
  const json rows = json::parse(call("set_hotkeys", {{"keys", {{"mark", "F10"}}}}));
  EXPECT_EQ(rows[0]["key"], "F10");
  EXPECT_TRUE(plugin.registered().contains("F10"));
  EXPECT_EQ(json::parse(call("hotkeys", json::object())), rows);
  EXPECT_EQ(call("hotkeys_pause", {{"on", true}}), "null");
  EXPECT_TRUE(plugin.registered().empty());
  // A value that is no string changes nothing.
  EXPECT_NE(call("set_hotkeys", {{"keys", {{"mark", nullptr}}}}).find("invalid args `keys`"), std::string::npos);
  EXPECT_EQ(json::parse(call("hotkeys", json::object()))[0]["key"], "F10");
}

TEST(HookVirtualKeys, FollowTheTable) {
  struct Case {
    const char* code;
    std::optional<std::uint32_t> vk;
  };
  const Case cases[] = {{"F1", 0x70},
                        {"F24", 0x87},
                        {"F25", std::nullopt},
                        {"F0", std::nullopt},
                        {"KeyA", 0x41},
                        {"KeyZ", 0x5A},
                        {"Keya", std::nullopt},
                        {"Digit0", 0x30},
                        {"Digit9", 0x39},
                        {"Numpad0", 0x60},
                        {"Numpad9", 0x69},
                        {"Space", 0x20},
                        {"Pause", 0x13},
                        {"PageUp", 0x21},
                        {"PageDown", 0x22},
                        {"End", 0x23},
                        {"Home", 0x24},
                        {"ArrowLeft", 0x25},
                        {"ArrowUp", 0x26},
                        {"ArrowRight", 0x27},
                        {"ArrowDown", 0x28},
                        {"Insert", 0x2D},
                        {"Delete", 0x2E},
                        {"Escape", std::nullopt},
                        {"Enter", std::nullopt},
                        {"NumpadAdd", std::nullopt},
                        {"Minus", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(hook_virtual_key(c.code), c.vk) << c.code;
}

}  // namespace
}  // namespace selvanite::hotkeys
