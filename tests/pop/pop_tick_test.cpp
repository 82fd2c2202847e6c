// The pop's tick (button poll, foreground rule, every fifth tick a raise step) and the queueing of
// flashing tables.
#include <gtest/gtest.h>

#include "base/log.h"
#include "pop/pop_loop.h"
#include "pop/shell_hook.h"
#include "scene.h"
#include "start_instant.h"
#include "tiles/shared_values.h"

namespace selvanite::pop {
namespace {

using namespace std::chrono_literals;
using tiles::testing::Scene;

class PopTick : public ::testing::Test {
 protected:
  PopTick() { *tiles::lock_last_input() = std::nullopt; }

  std::vector<desktop::WindowId> armed() {
    std::vector<desktop::WindowId> out;
    for (const auto& entry : *tiles::lock_recent_tables()) out.push_back(entry.hwnd);
    return out;
  }

  Scene scene;
  const desktop::WindowId table = scene.table("Winamax Lyon 1", {0, 0, 400, 300});
  const desktop::WindowId editor = scene.other("Editor", {500, 0, 400, 300});
};

TEST_F(PopTick, ATableThatComesToTheFrontByItselfIsGuarded) {
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> input_ago;
    std::optional<std::chrono::milliseconds> own_ago;
    bool armed;
  };
  const Case cases[] = {
      {"nothing stamped", std::nullopt, std::nullopt, true},
      {"the player's input 249 ms before", 249ms, std::nullopt, false},
      {"the player's input 250 ms before", 250ms, std::nullopt, true},
      {"the program's own activation 249 ms before", std::nullopt, 249ms, false},
      {"the program's own activation 250 ms before", std::nullopt, 250ms, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tiles::lock_recent_tables()->clear();
    *tiles::lock_last_input() = c.input_ago ? std::optional(t0 - *c.input_ago) : std::nullopt;
    *tiles::lock_last_own_activation() = c.own_ago ? std::optional(t0 - *c.own_ago) : std::nullopt;
    PopLoop loop;
    scene.screen.set_foreground(table);
    pop_tick(scene.screen, loop, t0);
    EXPECT_EQ(armed(), c.armed ? std::vector{table} : std::vector<desktop::WindowId>{});
    // Only a change of the window in front counts.
    tiles::lock_recent_tables()->clear();
    pop_tick(scene.screen, loop, t0 + 2s);
    EXPECT_TRUE(armed().empty());
  }
  // Another program's window coming to the front arms nothing.
  *tiles::lock_last_input() = std::nullopt;
  *tiles::lock_last_own_activation() = std::nullopt;
  PopLoop loop;
  scene.screen.set_foreground(editor);
  pop_tick(scene.screen, loop, t0);
  EXPECT_TRUE(armed().empty());
}

TEST_F(PopTick, AHeldButtonStampsInputAndTheFifthTickRaises) {
  tiles::lock_pop_state()->enabled = true;
  tiles::lock_pop_state()->queue.push_back({t0, std::nullopt, table});
  scene.screen.set_foreground(editor);
  auto pointer = tiles::testing::pointer_at(900, 900);
  pointer.right = true;
  scene.screen.set_pointer(pointer);
  PopLoop loop;
  for (int tick = 1; tick <= 4; ++tick) pop_tick(scene.screen, loop, t0 + tick * 50ms);
  EXPECT_EQ(*tiles::lock_last_input(), t0 + 200ms);
  EXPECT_FALSE(tiles::lock_pop_state()->queue.front().raised);
  pop_tick(scene.screen, loop, t0 + 250ms);
  EXPECT_EQ(tiles::lock_pop_state()->queue.front().raised, t0 + 250ms);
}

// The loop sleeps after a quiet tick until something changes: only when the ticks until then
// would do nothing.
TEST_F(PopTick, QuietWhenNoButtonIsHeldAndNothingWaitsToBeRaised) {
  struct Case {
    const char* name;
    bool pop_on;
    bool queued;
    bool right_held;
    bool quiet;
  };
  const Case cases[] = {
      {"pop off", false, false, false, true},
      {"pop on, nothing waits", true, false, false, true},
      {"a table waits", true, true, false, false},
      {"a button held (stamped every tick)", false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto pop = tiles::lock_pop_state();
      pop->enabled = c.pop_on;
      pop->queue.clear();
      if (c.queued) pop->queue.push_back({t0, std::nullopt, table});
    }
    auto pointer = tiles::testing::pointer_at(900, 900);
    pointer.right = c.right_held;
    scene.screen.set_pointer(pointer);
    PopLoop loop;
    pop_tick(scene.screen, loop, t0);
    EXPECT_EQ(pop_quiet(loop), c.quiet);
  }
  tiles::lock_pop_state()->queue.clear();
  tiles::lock_pop_state()->enabled = false;
}

TEST_F(PopTick, AFlashQueuesATableOnceWhilePopIsOn) {
  ::testing::internal::CaptureStderr();
  on_flash(scene.screen, table, t0);  // pop off
  tiles::lock_pop_state()->enabled = true;
  on_flash(scene.screen, editor, t0);  // no table
  on_flash(scene.screen, table, t0 + 1s);
  on_flash(scene.screen, table, t0 + 2s);  // once, however often it flashes
  const auto other = scene.table("Winamax Lyon 2", {0, 400, 400, 300});
  on_flash(scene.screen, other, t0 + 3s);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[selvanite] pop: table " + hex(table) + " waits on the player (0 before it)\n" +
                     "[selvanite] pop: table " + hex(other) + " waits on the player (1 before it)\n");
  const auto pop = tiles::lock_pop_state();
  ASSERT_EQ(pop->queue.size(), 2u);
  EXPECT_EQ(pop->queue[0], (tiles::WaitingTable{t0 + 1s, std::nullopt, table}));
  EXPECT_EQ(pop->queue[1].hwnd, other);
}

}  // namespace
}  // namespace selvanite::pop
