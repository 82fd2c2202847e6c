#include "hud/hud_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "shell/testing/fake_app.h"

using namespace selvanite::hud;

TEST(HudState, StartsEmptyWithTheHudOff) {
  const HudState state;
  EXPECT_TRUE(state.layout.is_null());
  EXPECT_TRUE(state.huds.is_null());
  EXPECT_TRUE(state.sizings.is_null());
  EXPECT_TRUE(state.opponent.is_null());
  EXPECT_TRUE(state.tables.empty());
  EXPECT_TRUE(state.overlays.empty());
  EXPECT_TRUE(state.no_window_logged.empty());
  EXPECT_TRUE(state.marked.empty());
  EXPECT_FALSE(state.on);
  EXPECT_FALSE(state.refresh_now);

  const Overlay overlay;
  EXPECT_TRUE(overlay.click_through);
  EXPECT_EQ(overlay.scale, 1.0);
  EXPECT_FALSE(overlay.rect);
  EXPECT_FALSE(overlay.shown || overlay.drag || overlay.owned || overlay.active);
  EXPECT_EQ(overlay.out_ticks, 0);
}

TEST(HudState, EveryThreadReachesTheOneRegisteredRecord) {
  auto core = std::make_shared<shell::testing::FakeApp>();
  const shell::AppHandle app(core);
  app.manage(HudState{});
  app.manage(HudState{});  // a second registration never replaces the first
  lock_hud(app)->on = true;

  constexpr int threads = 4;
  constexpr int marks_each = 1000;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([app, t] {
      for (int i = 0; i < marks_each; ++i) lock_hud(app)->marked.insert(std::to_string(t * marks_each + i));
    });
  }
  for (auto& worker : workers) worker.join();

  const auto hud = lock_hud(app);
  EXPECT_TRUE(hud->on);
  EXPECT_EQ(hud->marked.size(), static_cast<std::size_t>(threads * marks_each));
}
