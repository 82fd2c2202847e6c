// Hotkey actions by name: the size buttons' numbers, the hand mark, the urgent table, the HUD
// switch, and names that are no action.
#include "hotkeys/actions.h"

#include <gtest/gtest.h>

#include "labelled_window.h"
#include "scene.h"
#include "shell/testing/fake_notification.h"
#include "sync/shared.h"
#include "tiles/shared_values.h"
#include "tiles/thread_desktop.h"

namespace selvanite::hotkeys {
namespace {

using desktop::MemoryRequest;
using tiles::testing::Scene;

TEST(SizeIndex, ReadsTheButtonNumber) {
  struct Case {
    const char* action;
    std::optional<std::uint64_t> index;
  };
  const Case cases[] = {
      {"size_1", 0},
      {"size_3", 2},
      {"size_+2", 1},
      {"size_08", 7},
      {"size_18446744073709551615", 18446744073709551614u},
      {"size_18446744073709551616", std::nullopt},
      {"size_0", std::nullopt},
      {"size_", std::nullopt},
      {"size_+", std::nullopt},
      {"size_++2", std::nullopt},
      {"size_-1", std::nullopt},
      {"size_2a", std::nullopt},
      {"size_a", std::nullopt},
      {"Size_1", std::nullopt},
      {"size_ 1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(size_index(c.action), c.index) << c.action;
}

class Actions : public ::testing::Test {
 protected:
  Actions() {
    scene.core->add_plugin(typeid(shell::Notification), &notifications);
    add_window(*scene.core, "main");
    add_window(*scene.core, "hud-0123456789abcdef");
    scene.app.manage(sync::Shared{});
    // The event-loop thread's desktop is the scene's.
    tiles::set_desktop_maker([this]() -> Result<std::shared_ptr<desktop::Desktop>> {
      return std::shared_ptr<desktop::Desktop>(&scene.screen, [](desktop::Desktop*) {});
    });
  }
  ~Actions() override {
    tiles::set_desktop_maker([] { return Result<std::shared_ptr<desktop::Desktop>>(fail("none")); });
  }

  Scene scene;
  shell::testing::FakeNotification notifications;
};

TEST_F(Actions, MarkQueuesTheTitleInFrontWhileSignedIn) {
  const auto browser = scene.other("Hand 42 - Browser", {0, 0, 400, 300});
  scene.screen.set_foreground(browser);
  run_hotkey_action(scene.app, "mark");  // signed out
  EXPECT_TRUE(sync::lock_shared(scene.app)->marks.empty());
  sync::lock_shared(scene.app)->token = "";  // an empty token counts
  run_hotkey_action(scene.app, "mark");
  scene.screen.close(browser);
  run_hotkey_action(scene.app, "mark");  // nothing in front
  EXPECT_EQ(notifications.bodies(),
            (std::vector<std::string>{"Sign in to mark hands", "\u2605 Hand marked", "\u2605 Hand marked"}));
  const auto shared = sync::lock_shared(scene.app);
  ASSERT_EQ(shared->marks.size(), 2u);
  EXPECT_EQ(shared->marks[0].title, "Hand 42 - Browser");
  EXPECT_EQ(shared->marks[1].title, "");
  EXPECT_GT(shared->marks[0].marked_at, 1.6e9);
  EXPECT_EQ(shared->marks[0].next_try, shared->marks[0].marked_at + 3);
}

TEST_F(Actions, MarkReadsAtMost511Units) {
  sync::lock_shared(scene.app)->token = "t";
  const std::string long_title = std::string(510, 'a') + "\xF0\x9F\x82\xA1" + "b";  // a pair across the edge
  const auto window = scene.other(long_title, {0, 0, 400, 300});
  scene.screen.set_foreground(window);
  run_hotkey_action(scene.app, "mark");
  EXPECT_EQ(sync::lock_shared(scene.app)->marks.at(0).title, std::string(510, 'a') + "\xEF\xBF\xBD");
}

TEST_F(Actions, UrgentRaisesTheFirstQueuedTableEveryTime) {
  run_hotkey_action(scene.app, "urgent");  // empty queue
  EXPECT_TRUE(scene.screen.requests().empty());
  const auto a = scene.table("Winamax Lyon 1", {0, 0, 400, 300});
  const auto b = scene.table("Winamax Lyon 2", {500, 0, 400, 300});
  tiles::lock_pop_state()->queue.push_back({tiles::Clock::now(), std::nullopt, a});
  tiles::lock_pop_state()->queue.push_back({tiles::Clock::now(), std::nullopt, b});
  run_hotkey_action(scene.app, "urgent");
  run_hotkey_action(scene.app, "urgent");
  std::vector<desktop::WindowId> focused;
  for (const auto& r : scene.screen.requests()) {
    if (r.kind == MemoryRequest::Kind::focus) focused.push_back(r.window);
  }
  EXPECT_EQ(focused, (std::vector{a, a}));
  EXPECT_EQ(tiles::lock_pop_state()->queue.size(), 2u);
}

TEST_F(Actions, HudTogglesTheMainWindowOnlyAndOtherNamesDoNothing) {
  for (const char* name : {"HUD", "Mark", "next-slot", "", "size_0", "hud"}) run_hotkey_action(scene.app, name);
  const auto emitted = scene.core->emitted();
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].label, "main");
  EXPECT_EQ(emitted[0].event, "hud-toggle");
  EXPECT_TRUE(notifications.bodies().empty());
  EXPECT_TRUE(scene.screen.requests().empty());
}

}  // namespace
}  // namespace selvanite::hotkeys
