#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "shell/testing/fake_app.h"
#include "tiles/tiles_state.h"

namespace selvanite::tiles {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

struct Arming {
  desktop::WindowId hwnd;
  nanoseconds at;  // after the start of the case
};

struct GuardCase {
  const char* name;
  std::vector<Arming> armings;
  std::vector<Arming> left;  // recent_tables afterwards, in order
};

class ArmGuard : public testing::TestWithParam<GuardCase> {};

TEST_P(ArmGuard, KeepsOnlyYoungEntriesOnePerTable) {
  const Instant start = Clock::now();
  lock_recent_tables()->clear();
  for (const auto& a : GetParam().armings) arm_guard(a.hwnd, start + a.at);
  std::vector<RecentTable> expected;
  for (const auto& a : GetParam().left) expected.push_back({a.hwnd, start + a.at});
  EXPECT_EQ(*lock_recent_tables(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Timings, ArmGuard,
    testing::Values(
        GuardCase{"one", {{0xA, {}}}, {{0xA, {}}}},
        GuardCase{
            "same_table_twice_keeps_the_later", {{0xA, {}}, {0xA, milliseconds(100)}}, {{0xA, milliseconds(100)}}},
        GuardCase{"two_tables_in_order", {{0xA, {}}, {0xB, milliseconds(300)}}, {{0xA, {}}, {0xB, milliseconds(300)}}},
        GuardCase{"old_entries_go",
                  {{0xA, {}}, {0xB, milliseconds(300)}, {0xC, milliseconds(600)}},
                  {{0xB, milliseconds(300)}, {0xC, milliseconds(600)}}},
        GuardCase{"exactly_500_ms_goes", {{0xA, {}}, {0xB, milliseconds(500)}}, {{0xB, milliseconds(500)}}},
        GuardCase{"just_under_500_ms_stays",
                  {{0xA, {}}, {0xB, microseconds(499'999) + nanoseconds(999)}},
                  {{0xA, {}}, {0xB, microseconds(499'999) + nanoseconds(999)}}},
        GuardCase{"rearming_moves_a_table_to_the_end",
                  {{0xA, {}}, {0xB, milliseconds(10)}, {0xA, milliseconds(20)}},
                  {{0xB, milliseconds(10)}, {0xA, milliseconds(20)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SharedValues, EachIsReachableAndIndependent) {
  *lock_last_own_activation() = std::nullopt;
  *lock_last_input() = std::nullopt;
  const Instant now = Clock::now();
  *lock_last_input() = now;
  EXPECT_EQ(*lock_last_own_activation(), std::nullopt);
  EXPECT_EQ(*lock_last_input(), now);

  {
    auto pop = lock_pop_state();
    pop->queue.push_back({now, std::nullopt, 0x42});
    pop->enabled = true;
  }
  EXPECT_EQ(lock_pop_state()->queue.front().hwnd, 0x42U);
  lock_pop_state()->queue.clear();

  *lock_move_start() = MoveStart{0x7, {1, 2, 3, 4}};
  EXPECT_EQ(lock_move_start()->value(), (MoveStart{0x7, {1, 2, 3, 4}}));
  lock_move_start()->reset();
}

shell::AppHandle fake_app() { return shell::AppHandle(std::make_shared<shell::testing::FakeApp>()); }

TEST(LockTiles, ReachesTheRegisteredState) {
  const auto app = fake_app();
  TilesState initial;
  initial.grid.cells["DP-1"] = 4;
  app.manage(std::move(initial));
  lock_tiles(app)->placed.insert(0x10);
  const auto tiles = lock_tiles(app);
  EXPECT_EQ(tiles->grid.cells.at("DP-1"), 4U);
  EXPECT_TRUE(tiles->placed.contains(0x10));
}

TEST(LockTiles, StaysUsableAfterAHolderFailed) {
  const auto app = fake_app();
  app.manage(TilesState{});
  std::thread failing([&] {
    try {
      auto tiles = lock_tiles(app);
      tiles->kept[0x5] = KeptPlace{Clock::now(), {0, 0, 1, 1}, 1};
      throw std::runtime_error("holder failed");
    } catch (const std::exception&) {
    }
  });
  failing.join();
  EXPECT_EQ(lock_tiles(app)->kept.at(0x5).put_backs, 1);
}

TEST(SnapApp, IsSetOnce) {
  // Empty until the first set in this process; every later copy is dropped.
  const auto before = snap_app();
  const auto first = fake_app();
  EXPECT_EQ(set_snap_app(first), !before.has_value());
  const auto holder = snap_app();
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->core(), before ? before->core() : first.core());
  EXPECT_FALSE(set_snap_app(fake_app()));
  EXPECT_EQ(snap_app()->core(), holder->core());
}

}  // namespace
}  // namespace selvanite::tiles
