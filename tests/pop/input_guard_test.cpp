// The input guard: which keys and clicks it drops for a table that just came under the player,
// what it stamps, and the hook hotkeys it runs.
#include "pop/input_guard.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "hotkeys/bindings.h"
#include "pop/guard_aim.h"
#include "scene.h"
#include "shell/testing/fake_global_shortcut.h"
#include "shell/window_options.h"
#include "start_instant.h"
#include "tiles/shared_values.h"
#include "tiles/thread_desktop.h"

namespace selvanite::pop {
namespace {

using namespace std::chrono_literals;
using desktop::DesktopEvent;
using desktop::EventKind;
using tiles::testing::Scene;

constexpr std::uint32_t vk_a = 0x41;
constexpr std::uint32_t vk_u = 0x55;
constexpr std::uint32_t vk_left_ctrl = 0xA2;
constexpr std::uint32_t vk_right_ctrl = 0xA3;
constexpr std::uint32_t vk_right_shift = 0xA1;
constexpr std::uint32_t vk_right_alt = 0xA5;

class Guard : public ::testing::Test {
 protected:
  Guard() {
    *tiles::lock_last_input() = std::nullopt;
    hotkeys::reset_for_test();
    scene.screen.set_foreground(editor);
  }
  // The hotkey actions a test left queued hold the app they run in: run them, so that it goes.
  ~Guard() override {
    ::testing::internal::CaptureStderr();
    (void)scene.core->run_pending();
    (void)::testing::internal::GetCapturedStderr();
  }

  // A press as the desktop reports it: observed, then held (id > 0) with the same time.
  void press(EventKind kind, std::uint32_t code, tiles::Instant at, desktop::Point point = {}, bool injected = false) {
    DesktopEvent event;
    event.kind = kind;
    event.code = code;
    event.down = true;
    event.at = point;
    event.injected = injected;
    event.time = ++m_time;
    guard.handle(event, at);
    event.held = ++m_held;
    guard.handle(event, at);
  }
  void release(EventKind kind, std::uint32_t code, tiles::Instant at) {
    DesktopEvent event;
    event.kind = kind;
    event.code = code;
    event.time = ++m_time;
    guard.handle(event, at);
  }
  // The verdict of the last held press: true when it passed.
  bool passed() {
    const auto settled = scene.screen.settled();
    return !settled.empty() && settled.back() == std::pair(m_held, true);
  }

  Scene scene;
  const desktop::WindowId table = scene.table("Winamax Lyon 1", {0, 0, 400, 300});
  const desktop::WindowId editor = scene.other("Editor", {500, 0, 400, 300});
  InputGuard guard{scene.screen};

 private:
  std::uint32_t m_time = 100;
  std::uint64_t m_held = 0;
};

TEST_F(Guard, KeysForAYoungTableAreDropped) {
  struct Case {
    const char* name;
    std::chrono::milliseconds after;
    bool table_in_front;
    desktop::Point cursor;
    std::uint32_t vk;
    bool dropped;
  };
  const Case cases[] = {
      {"in front, 499 ms", 499ms, true, {900, 900}, vk_a, true},
      {"in front, 500 ms", 500ms, true, {900, 900}, vk_a, false},
      {"behind, under the cursor", 100ms, false, {100, 100}, vk_a, true},
      {"behind, cursor elsewhere", 100ms, false, {900, 900}, vk_a, false},
      {"Shift", 100ms, true, {100, 100}, 0x10, false},
      {"left Control", 100ms, true, {100, 100}, 0xA2, false},
      {"right Windows key", 100ms, true, {100, 100}, 0x5C, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tiles::lock_recent_tables()->clear();
    tiles::arm_guard(table, t0);
    scene.screen.set_foreground(c.table_in_front ? table : editor);
    scene.screen.set_pointer(tiles::testing::pointer_at(c.cursor.x, c.cursor.y));
    ::testing::internal::CaptureStderr();
    press(EventKind::key, c.vk, t0 + c.after);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(passed(), !c.dropped);
    EXPECT_EQ(log, c.dropped ? "[selvanite] guard: key " + hex(c.vk) + " dropped, table " + hex(table) +
                                   " just came under the player\n"
                             : "");
    // Every key the player presses is stamped, modifiers too.
    EXPECT_EQ(*tiles::lock_last_input(), t0 + c.after);
  }
}

TEST_F(Guard, InjectedInputPassesAndStampsNothing) {
  tiles::arm_guard(table, t0);
  scene.screen.set_foreground(table);
  press(EventKind::key, vk_a, t0 + 10ms, {}, true);
  EXPECT_TRUE(passed());
  press(EventKind::button, 1, t0 + 10ms, {100, 100}, true);
  EXPECT_TRUE(passed());
  EXPECT_FALSE(*tiles::lock_last_input());
}

TEST_F(Guard, ADroppedClickTakesItsReleaseWithIt) {
  tiles::arm_guard(table, t0);
  ::testing::internal::CaptureStderr();
  press(EventKind::button, 1, t0 + 100ms, {100, 100});
  EXPECT_FALSE(passed());
  EXPECT_EQ(guard.swallowed_buttons(), 0x1u);
  release(EventKind::button, 1, t0 + 150ms);
  EXPECT_EQ(guard.swallowed_buttons(), 0u);
  EXPECT_EQ(*tiles::lock_last_input(), t0 + 150ms);  // releases stamp too
  // Outside the table, or once it has grown old, a click passes.
  press(EventKind::button, 1, t0 + 200ms, {450, 100});
  EXPECT_TRUE(passed());
  press(EventKind::button, 1, t0 + 500ms, {100, 100});
  EXPECT_TRUE(passed());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[selvanite] guard: click dropped, table " + hex(table) + " just came under the player\n");

  // A right press inside is dropped; a left release that follows has no press to go with.
  tiles::arm_guard(table, t0 + 1s);
  press(EventKind::button, 3, t0 + 1s + 10ms, {100, 100});
  EXPECT_FALSE(passed());
  EXPECT_EQ(guard.swallowed_buttons(), 0x2u);
  release(EventKind::button, 1, t0 + 1s + 20ms);
  EXPECT_EQ(guard.swallowed_buttons(), 0x2u);
}

TEST_F(Guard, HookHotkeysRunOnTheEventLoopUnlessGuardedOrPaused) {
  shell::testing::FakeGlobalShortcut plugin;
  plugin.refuse("Ctrl+Alt+KeyU", "held by another program");
  scene.core->add_plugin(typeid(shell::GlobalShortcut), &plugin);
  ::testing::internal::CaptureStderr();
  hotkeys::register_hotkeys(scene.app, {});
  (void)::testing::internal::GetCapturedStderr();
  scene.screen.set_pointer(tiles::testing::pointer_at(900, 900));
  // The modifiers are those whose keys went down before the key and are not up yet, whatever
  // the window system says by the time the key is handled (left and right count alike; keys
  // that software sends count too).
  press(EventKind::key, vk_left_ctrl, t0);
  press(EventKind::key, vk_right_alt, t0, {}, true);

  // Every key-down of a held hotkey runs it again; the key goes to no window.
  press(EventKind::key, vk_u, t0);
  EXPECT_FALSE(passed());
  press(EventKind::key, vk_u, t0 + 30ms);
  EXPECT_FALSE(passed());
  EXPECT_EQ(scene.core->pending_main(), 2u);
  // Other modifiers make another accelerator.
  press(EventKind::key, vk_right_shift, t0 + 50ms);
  press(EventKind::key, vk_u, t0 + 60ms);
  EXPECT_TRUE(passed());
  release(EventKind::key, vk_right_shift, t0 + 70ms);
  // One Ctrl let go while the other is still down: Ctrl is held.
  press(EventKind::key, vk_right_ctrl, t0 + 72ms);
  release(EventKind::key, vk_left_ctrl, t0 + 74ms);
  press(EventKind::key, vk_u, t0 + 76ms);
  EXPECT_FALSE(passed());
  EXPECT_EQ(scene.core->pending_main(), 3u);
  release(EventKind::key, vk_right_ctrl, t0 + 78ms);
  press(EventKind::key, vk_u, t0 + 80ms);
  EXPECT_TRUE(passed());
  press(EventKind::key, vk_left_ctrl, t0 + 85ms);

  hotkeys::hotkeys_pause(scene.app, true);
  press(EventKind::key, vk_u, t0 + 90ms);
  EXPECT_TRUE(passed());
  hotkeys::hotkeys_pause(scene.app, false);

  // Aimed at a young table: the guard drops it and the action does not run. The key is held by
  // another client, so no grab holds it: the drop is said once, as it is seen.
  tiles::arm_guard(table, t0 + 1s);
  scene.screen.set_foreground(table);
  ::testing::internal::CaptureStderr();
  press(EventKind::key, vk_u, t0 + 1s + 10ms);
  EXPECT_FALSE(passed());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[selvanite] guard: key 0x55 dropped, table " + hex(table) + " just came under the player\n");
  EXPECT_EQ(scene.core->pending_main(), 3u);
}

// A registered accelerator fires without passing the guard's grabs (it is grabbed on the root
// window, above them): its press asks the guard's rule before its action runs, as every key
// passes the keyboard hook before a registered hotkey fires on Windows.
TEST_F(Guard, ARegisteredAcceleratorAimedAtAYoungTableRunsNothing) {
  shell::testing::FakeGlobalShortcut plugin;
  scene.core->add_plugin(typeid(shell::GlobalShortcut), &plugin);
  shell::WindowOptions main;
  main.label = "main";
  scene.core->add_window(main);
  // The plugin's thread asks its own desktop: the scene's here.
  tiles::set_desktop_maker([this]() -> Result<std::shared_ptr<desktop::Desktop>> {
    return std::shared_ptr<desktop::Desktop>(&scene.screen, [](desktop::Desktop*) {});
  });
  tiles::Instant now = t0;
  hotkeys::set_shortcut_guard([&now](std::uint32_t vk) { return guard_drops_shortcut(vk, now); });
  ::testing::internal::CaptureStderr();
  hotkeys::register_hotkeys(scene.app, {});
  (void)::testing::internal::GetCapturedStderr();
  const shell::Shortcut hud = *shell::parse_shortcut("Ctrl+Alt+KeyH");

  struct Case {
    const char* name;
    std::chrono::milliseconds after;
    bool table_in_front;
    desktop::Point cursor;
    bool dropped;
  };
  const Case cases[] = {
      {"in front, at once", 0ms, true, {900, 900}, true},
      {"under the cursor, 150 ms", 150ms, false, {100, 100}, true},
      {"in front, 499 ms", 499ms, true, {900, 900}, true},
      {"in front, 500 ms", 500ms, true, {900, 900}, false},
      {"behind, cursor elsewhere", 100ms, false, {900, 900}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tiles::lock_recent_tables()->clear();
    tiles::arm_guard(table, t0);
    scene.screen.set_foreground(c.table_in_front ? table : editor);
    scene.screen.set_pointer(tiles::testing::pointer_at(c.cursor.x, c.cursor.y));
    scene.core->clear_emitted();
    now = t0 + c.after;
    ::testing::internal::CaptureStderr();
    hotkeys::on_shortcut(scene.app, hud, shell::ShortcutState::Pressed);
    scene.core->run_pending();
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        c.dropped ? "[selvanite] guard: key 0x48 dropped, table " + hex(table) + " just came under the player\n" : "");
    EXPECT_EQ(scene.core->emitted().size(), c.dropped ? 0u : 1u);
  }
  tiles::set_desktop_maker([] { return Result<std::shared_ptr<desktop::Desktop>>(fail("none")); });
}

TEST_F(Guard, InputIsHeldOnlyWhileAnEntryIsYoung) {
  EXPECT_EQ(guard.follow_entries(t0), std::nullopt);
  EXPECT_FALSE(scene.screen.holding());
  tiles::arm_guard(table, t0);
  tiles::arm_guard(editor, t0 + 200ms);
  EXPECT_EQ(guard.follow_entries(t0 + 300ms), t0 + 700ms);
  EXPECT_TRUE(scene.screen.holding());
  EXPECT_EQ(guard.follow_entries(t0 + 699ms), t0 + 700ms);
  EXPECT_EQ(guard.follow_entries(t0 + 700ms), std::nullopt);
  EXPECT_FALSE(scene.screen.holding());

  // A held press whose observed twin was missed is judged alone, without a stamp.
  tiles::arm_guard(table, t0 + 1s);
  DesktopEvent held;
  held.kind = EventKind::button;
  held.code = 1;
  held.down = true;
  held.at = {10, 10};
  held.held = 99;
  held.time = 5;
  ::testing::internal::CaptureStderr();
  guard.handle(held, t0 + 1s + 10ms);
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(scene.screen.settled().back(), std::pair(std::uint64_t{99}, false));
  EXPECT_FALSE(*tiles::lock_last_input());
}

}  // namespace
}  // namespace selvanite::pop
