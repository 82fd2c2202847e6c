// The raise step: which waiting table comes up, when, and which stay waiting.
#include "pop/raise_step.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "pop/guard_aim.h"
#include "scene.h"
#include "start_instant.h"
#include "tiles/shared_values.h"

namespace selvanite::pop {
namespace {

using namespace std::chrono_literals;
using desktop::MemoryRequest;
using tiles::testing::Scene;

class RaiseStep : public ::testing::Test {
 protected:
  RaiseStep() {
    *tiles::lock_last_input() = std::nullopt;
    tiles::lock_pop_state()->enabled = true;
  }

  void queue(desktop::WindowId window, tiles::Instant at = t0) {
    tiles::lock_pop_state()->queue.push_back({at, std::nullopt, window});
  }

  // The windows raised since the last look, in order.
  std::vector<desktop::WindowId> raised() {
    std::vector<desktop::WindowId> out;
    for (const auto& r : scene.screen.requests()) {
      if (r.kind == MemoryRequest::Kind::raise_no_focus) out.push_back(r.window);
    }
    scene.screen.clear_requests();
    return out;
  }

  std::vector<desktop::WindowId> queued() {
    std::vector<desktop::WindowId> out;
    for (const auto& entry : tiles::lock_pop_state()->queue) out.push_back(entry.hwnd);
    return out;
  }

  Scene scene;
  const desktop::WindowId front = scene.other("Editor", {1000, 600, 400, 300});
};

TEST(InsetOverlap, CountsOnlyOverlapsBeyondTheMargin) {
  struct Case {
    Rect a, b;
    bool overlap;
  };
  const Case cases[] = {
      {{0, 0, 100, 100}, {76, 0, 100, 100}, false},  // 24 px across: not enough
      {{0, 0, 100, 100}, {75, 0, 100, 100}, true},   // 25 px
      {{0, 0, 100, 100}, {0, 76, 100, 100}, false},  // 24 px down
      {{0, 0, 100, 100}, {0, 75, 100, 100}, true},  {{0, 0, 100, 100}, {100, 100, 50, 50}, false},  // touching corners
      {{0, 0, 100, 100}, {40, 40, 20, 20}, true},  // a small window well inside
      {{0, 0, 100, 100}, {30, 30, 40, 40}, true},   {{-500, -500, 600, 600}, {0, 0, 100, 100}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inset_overlap(c.a, c.b), c.overlap) << c.b.x << "," << c.b.y;
    EXPECT_EQ(inset_overlap(c.b, c.a), c.overlap) << "swapped " << c.b.x << "," << c.b.y;
  }
}

TEST_F(RaiseStep, AWaitingTableNeverComesUpOverOneThatWaitsLonger) {
  for (const int overlap : {24, 25}) {
    SCOPED_TRACE(overlap);
    tiles::lock_pop_state()->queue.clear();
    const auto a = scene.table("Winamax Lyon 1", {0, 0, 400, 300});
    const auto b = scene.table("Winamax Lyon 2", {400 - overlap, 0, 400, 300});
    queue(a);
    queue(b, t0 + 1ms);
    raise_step(scene.screen, front, t0);
    EXPECT_EQ(raised(), std::vector{a});
    raise_step(scene.screen, front, t0 + 250ms);
    // The first is raised and not covered: the second comes up only when they barely touch.
    EXPECT_EQ(raised(), overlap == 24 ? std::vector{b} : std::vector<desktop::WindowId>{});
    scene.screen.close(a);
    scene.screen.close(b);
  }
}

TEST_F(RaiseStep, RecentInputKeepsATableFromComingUpUnderTheHand) {
  const auto table = scene.table("Winamax Lyon 1", {0, 0, 400, 300});
  struct Case {
    const char* name;
    std::chrono::milliseconds since_input;
    desktop::Point cursor;
    Rect front_frame;
    bool raised;
  };
  const Case cases[] = {
      {"cursor on it, 399 ms", 399ms, {100, 100}, {1000, 600, 400, 300}, false},
      {"cursor on it, 400 ms", 400ms, {100, 100}, {1000, 600, 400, 300}, true},
      {"cursor elsewhere", 10ms, {900, 900}, {1000, 600, 400, 300}, true},
      {"over the window in front, 399 ms", 399ms, {900, 900}, {300, 200, 400, 300}, false},
      {"over the window in front, 400 ms", 400ms, {900, 900}, {300, 200, 400, 300}, true},
      {"barely touching the window in front", 10ms, {900, 900}, {376, 0, 400, 300}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tiles::lock_pop_state()->queue.clear();
    queue(table);
    scene.screen.edit(front, [&](desktop::MemoryWindow& w) { w.frame = c.front_frame; });
    scene.screen.set_pointer(tiles::testing::pointer_at(c.cursor.x, c.cursor.y));
    *tiles::lock_last_input() = t0 - c.since_input;
    raise_step(scene.screen, front, t0);
    EXPECT_EQ(raised(), c.raised ? std::vector{table} : std::vector<desktop::WindowId>{});
  }
}

TEST_F(RaiseStep, ACoveredTableComesUpOnlyOnceTheGuardHoldsInput) {
  const auto waiting = scene.table("Winamax Lyon 1", {0, 0, 400, 300});
  const auto cover = scene.table("Winamax Lyon 2", {100, 100, 400, 300});
  struct Case {
    const char* name;
    bool refuse;
  };
  for (const Case c : {Case{"the guard holds input a moment after its wake", false},
                       Case{"the guard cannot hold: no wait for it", true}}) {
    SCOPED_TRACE(c.name);
    tiles::lock_pop_state()->queue.clear();
    queue(waiting);
    scene.screen.restack({cover, waiting});
    tiles::report_guard_hold(std::nullopt);
    std::atomic<bool> reported{false};
    std::thread guard_stand_in;
    // As the guard's thread: woken by the arming, it holds input, then says so.
    tiles::set_guard_waker([&] {
      guard_stand_in = std::thread([&] {
        std::this_thread::sleep_for(30ms);
        reported = true;
        tiles::report_guard_hold(c.refuse ? std::nullopt : std::optional(t0), c.refuse);
      });
    });
    raise_step(scene.screen, front, t0);
    const bool came_after_the_report = reported.load();
    guard_stand_in.join();
    tiles::set_guard_waker({});
    EXPECT_EQ(raised(), std::vector{waiting});
    EXPECT_TRUE(came_after_the_report);
  }
  tiles::report_guard_hold(std::nullopt);
}

TEST_F(RaiseStep, ARaisedTableComesUpAgainOnlyWhenATableCoversIt) {
  const auto waiting = scene.table("Winamax Lyon 1", {0, 0, 400, 300});
  queue(waiting);
  raise_step(scene.screen, front, t0);
  ASSERT_EQ(raised(), std::vector{waiting});
  EXPECT_TRUE(tiles::lock_recent_tables()->empty());  // nothing covered it

  // Nothing covers it: never again, however long it waits.
  raise_step(scene.screen, front, t0 + 5s);
  EXPECT_TRUE(raised().empty());

  // Another program's window over it does not count; a table does, from 600 ms on.
  const auto editor = scene.other("Notes", {50, 50, 300, 200});
  raise_step(scene.screen, front, t0 + 6s);
  EXPECT_TRUE(raised().empty());
  tiles::lock_pop_state()->queue.front().raised = t0 + 6s;
  const auto cover = scene.table("Winamax Lyon 2", {100, 100, 400, 300});
  raise_step(scene.screen, front, t0 + 6s + 599ms);
  EXPECT_TRUE(raised().empty());
  raise_step(scene.screen, front, t0 + 6s + 600ms);
  EXPECT_EQ(raised(), std::vector{waiting});
  // The guard was armed for it first: the player may be busy at the table that covered it.
  ASSERT_EQ(tiles::lock_recent_tables()->size(), 1u);
  EXPECT_EQ(tiles::lock_recent_tables()->front(), (tiles::RecentTable{waiting, t0 + 6s + 600ms, true}));
  (void)editor;
  (void)cover;
}

// The guard holds input for a table only once it is seen to have come up: a window manager may
// ignore the raise, and the player then keeps clicking the waiting table where it shows.
TEST_F(RaiseStep, TheGuardHoldsOnlyForATableSeenToComeUp) {
  const auto waiting = scene.table("Winamax Lyon 1", {0, 0, 400, 300});
  const auto cover = scene.table("Winamax Lyon 2", {100, 100, 400, 300});
  const desktop::Point showing{50, 50};  // on the waiting table, where the cover leaves it bare
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "the window manager ignores the raise" : "the window manager raises it");
    tiles::lock_pop_state()->queue.clear();
    tiles::lock_recent_tables()->clear();
    queue(waiting);
    scene.screen.restack({cover, waiting});
    scene.screen.edit(waiting, [&](desktop::MemoryWindow& w) { w.ignores_raise = ignored; });
    raise_step(scene.screen, front, t0);
    ASSERT_EQ(raised(), std::vector{waiting});
    // Input is held from the request on, for whatever may come up.
    ASSERT_EQ(tiles::raise_guards(), (std::vector<tiles::RecentTable>{{waiting, t0, true}}));
    // Until the table is seen up, a click on it is its own.
    EXPECT_EQ(guarded_for_click(scene.screen, showing, t0 + 10ms), ignored ? desktop::no_window : waiting);
    follow_raise_guards(scene.screen, t0 + 50ms);
    if (!ignored) {
      // Seen up: guarded for the whole span from then on.
      EXPECT_EQ(*tiles::lock_recent_tables(), (std::vector<tiles::RecentTable>{{waiting, t0 + 50ms, false}}));
      EXPECT_EQ(guarded_for_click(scene.screen, showing, t0 + 549ms), waiting);
      continue;
    }
    EXPECT_EQ(tiles::raise_guards().size(), 1u) << "the window manager may still be at it";
    follow_raise_guards(scene.screen, t0 + raise_seen_within - 1ms);
    EXPECT_EQ(tiles::raise_guards().size(), 1u);
    follow_raise_guards(scene.screen, t0 + raise_seen_within);
    EXPECT_TRUE(tiles::lock_recent_tables()->empty()) << "never armed for the table that stayed below";
    EXPECT_EQ(guarded_for_click(scene.screen, showing, t0 + raise_seen_within), desktop::no_window);
  }
}

TEST_F(RaiseStep, TablesLeaveTheQueueWhenInFrontClosedOrWaitingThirtySeconds) {
  const auto in_front = scene.table("Winamax Lyon 1", {0, 0, 400, 300});
  const auto closed = scene.table("Winamax Lyon 2", {500, 0, 400, 300});
  const auto old = scene.table("Winamax Lyon 3", {1000, 0, 400, 300});
  const auto young = scene.table("Winamax Lyon 4", {1500, 0, 400, 300});
  queue(in_front, t0);
  queue(closed, t0);
  queue(old, t0 - 30s);
  queue(young, t0 - 29s - 999ms);
  scene.screen.close(closed);
  raise_step(scene.screen, in_front, t0);
  EXPECT_EQ(queued(), std::vector{young});
  EXPECT_EQ(raised(), std::vector{young});
}

TEST_F(RaiseStep, OneTablePerStepAndNothingWhilePopIsOff) {
  const auto a = scene.table("Winamax Lyon 1", {0, 0, 400, 300});
  const auto b = scene.table("Winamax Lyon 2", {500, 0, 400, 300});
  queue(a);
  queue(b);
  tiles::lock_pop_state()->enabled = false;
  scene.screen.close(a);
  raise_step(scene.screen, front, t0);
  EXPECT_TRUE(raised().empty());
  EXPECT_EQ(queued().size(), 2u);  // not even pruned
  tiles::lock_pop_state()->enabled = true;
  raise_step(scene.screen, front, t0);
  EXPECT_EQ(raised(), std::vector{b});
  EXPECT_EQ(tiles::lock_pop_state()->queue.front().raised, t0);
}

}  // namespace
}  // namespace selvanite::pop
