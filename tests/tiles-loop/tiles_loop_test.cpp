// The tiles loop's decisions, one tick at a time, on the memory desktop with a fake clock.
#include "tiles/tiles_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/log.h"
#include "scene.h"
#include "tiles/shared_values.h"

namespace selvanite::tiles {
namespace {

using desktop::WindowId;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using testing::Scene;

// Two cells, one per monitor: DP-1's whole screen, then DP-2's work area.
const std::map<std::string, std::uint32_t> one_each{{"DP-1", 1}, {"DP-2", 1}};
// An 800 x 600 table fitted into each of them.
constexpr Rect fitted0{240, 0, 1440, 1080};
constexpr Rect fitted1{2186, 0, 1387, 1040};
// Where tables stand before a tick: inside cell 0, inside cell 1, outside every cell.
constexpr Rect at0{100, 100, 800, 600};
constexpr Rect at0b{300, 200, 800, 600};
constexpr Rect at1{2000, 100, 800, 600};
constexpr Rect nowhere{5000, 100, 800, 600};

enum Mark : unsigned {
  refuses = 1,   // the window refuses moves
  queued = 2,    // waits on the player (pop queue)
  front = 4,     // the foreground window
  under = 8,     // under the cursor
  dragged = 16,  // the player is moving it
  minimised = 32,
};

struct Kept {
  int age_ms;
  Rect rect;
  std::uint8_t put_backs = 0;
};

struct Table {
  const char* title;
  Rect rect;
  std::optional<int> seen_ms;  // age of its seen entry at the tick; none: not seen before
  bool placed = false;
  std::optional<Kept> kept;
  unsigned marks = 0;
};

struct After {
  Rect rect;
  bool placed = false;
  std::optional<Rect> kept;  // made at the tick or left from before
  std::uint8_t put_backs = 0;
};

struct TickCase {
  const char* name = "";
  std::vector<Table> tables = {};  // front to back
  std::vector<After> after = {};
  std::map<std::string, std::uint32_t> cells = one_each;
  std::optional<std::vector<std::string>> seated = std::nullopt;  // the HUD's table names; none: HUD off
  std::string log = "";                                           // "{N}": the N-th table's handle
};

void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class TilesTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(TilesTick, Decides) {
  const TickCase& c = GetParam();
  Scene scene;
  scene.set_grid(c.cells);
  scene.seat(c.seated);
  const Instant now = Clock::now();
  std::vector<WindowId> ids(c.tables.size());
  for (std::size_t i = c.tables.size(); i-- > 0;) {
    const Table& t = c.tables[i];
    ids[i] = scene.table(t.title, t.rect);
    scene.screen.edit(ids[i], [&](desktop::MemoryWindow& w) {
      w.refuses_move = (t.marks & refuses) != 0;
      w.minimised = (t.marks & minimised) != 0;
    });
    auto state = lock_tiles(scene.app);
    if (t.seen_ms) state->seen[ids[i]] = now - milliseconds(*t.seen_ms);
    if (t.placed) state->placed.insert(ids[i]);
    if (t.kept) state->kept[ids[i]] = {now - milliseconds(t.kept->age_ms), t.kept->rect, t.kept->put_backs};
  }
  for (std::size_t i = 0; i < c.tables.size(); ++i) {
    const unsigned marks = c.tables[i].marks;
    if (marks & queued) lock_pop_state()->queue.push_back({now, std::nullopt, ids[i]});
    if (marks & front) scene.screen.set_foreground(ids[i]);
    if (marks & dragged) *lock_move_start() = MoveStart{ids[i], c.tables[i].rect};
    if (marks & under) {
      const Rect r = c.tables[i].rect;
      // A point that only this table covers: its right edge's middle (tables in these cases
      // overlap on their left parts at most).
      scene.screen.set_pointer(testing::pointer_at(r.x + r.width - 1, r.y + r.height / 2));
    }
  }

  ::testing::internal::CaptureStderr();
  tiles_tick(scene.app, scene.screen, now);
  std::string log = c.log;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string mark = "{" + std::to_string(i) + "}";
    if (const auto at = log.find(mark); at != std::string::npos) log.replace(at, mark.size(), hex(ids[i]));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), log);

  ASSERT_EQ(c.after.size(), c.tables.size());
  const auto state = lock_tiles(scene.app);
  const auto guard = *lock_recent_tables();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const After& a = c.after[i];
    const std::string who = c.tables[i].title;
    EXPECT_EQ(scene.frame(ids[i]), a.rect) << who;
    EXPECT_EQ(state->placed.contains(ids[i]), a.placed) << who;
    EXPECT_EQ(state->seen.at(ids[i]), now - milliseconds(c.tables[i].seen_ms.value_or(0))) << who;
    const auto kept = state->kept.find(ids[i]);
    EXPECT_EQ(kept != state->kept.end() ? std::optional(kept->second.rect) : std::nullopt, a.kept) << who;
    if (kept != state->kept.end()) {
      EXPECT_EQ(kept->second.put_backs, a.put_backs) << who;
    }
    // Each accepted move arms the guard; a refused one does not.
    const bool moved = a.rect != c.tables[i].rect;
    EXPECT_EQ(std::ranges::count(guard, ids[i], &RecentTable::hwnd), moved ? 1 : 0) << who;
  }
}

// The table entries of a case, front to back.
Table T(const char* title, Rect rect, std::optional<int> seen_ms = std::nullopt, bool placed = false,
        std::optional<Kept> kept = std::nullopt, unsigned marks = 0) {
  return Table{title, rect, seen_ms, placed, kept, marks};
}
// An old table: seen a minute ago and placed.
Table old(const char* title, Rect rect, unsigned marks = 0) { return T(title, rect, 60000, true, std::nullopt, marks); }
After A(Rect rect, bool placed, std::optional<Rect> kept = std::nullopt, std::uint8_t put_backs = 0) {
  return After{rect, placed, kept, put_backs};
}

const std::string split_line = "[selvanite] auto: table {1} played in a stack, sent to a cell without one\n";
const std::string split_front_line = "[selvanite] auto: table {0} played in a stack, sent to a cell without one\n";
const std::vector<std::string> nobody;  // the HUD on, seated at no table

INSTANTIATE_TEST_SUITE_P(
    Cases, TilesTick,
    ::testing::Values(
        // --- New tables ---
        TickCase{.name = "a_table_seen_for_the_first_time_waits",
                 .tables = {T("Winamax Lyon 1", at0)},
                 .after = {A(at0, false)}},
        TickCase{.name = "still_waiting_after_1499_ms",
                 .tables = {T("Winamax Lyon 1", at0, 1499)},
                 .after = {A(at0, false)}},
        TickCase{.name = "placed_at_1500_ms_into_the_first_best_cell",
                 .tables = {T("Winamax Lyon 1", at1, 1500)},
                 .after = {A(fitted0, true, fitted0)}},
        TickCase{
            .name = "three_new_tables_each_counted_before_the_next",
            .tables = {T("Winamax Lyon 1", at0, 2000), T("Winamax Lyon 2", at0, 2000), T("Winamax Lyon 3", at0, 2000),
                       old("Winamax Nice 9", at0b)},
            .after = {A(fitted1, true, fitted1), A(fitted0, true, fitted0), A(fitted1, true, fitted1), A(at0b, true)}},
        TickCase{.name = "a_new_played_table_goes_where_no_played_table_is",
                 .tables = {T("Winamax Lyon 1", at1, 2000), old("Winamax Nice 2", at0), old("Winamax Lyon 3", at1)},
                 .after = {A(fitted0, true, fitted0), A(at0, true), A(at1, true)},
                 .seated = std::vector<std::string>{"Lyon 1", "Lyon 3"}},
        TickCase{.name = "with_nothing_played_the_fewest_tables_win",
                 .tables = {T("Winamax Lyon 1", at0, 2000), old("Winamax Nice 2", at0)},
                 .after = {A(fitted1, true, fitted1), A(at0, true)},
                 .seated = nobody},
        TickCase{.name = "a_refused_new_table_is_placed_all_the_same_without_a_kept_place",
                 .tables = {T("Winamax Lyon 1", at1, 2000, false, std::nullopt, refuses)},
                 .after = {A(at1, true)}},
        TickCase{.name = "without_cells_new_tables_are_marked_placed_where_they_are",
                 .tables = {T("Winamax Lyon 1", at1, 2000)},
                 .after = {A(at1, true)},
                 .cells = {{"DP-1", 0}, {"HDMI-9", 4}}},
        TickCase{.name = "a_table_outside_every_cell_is_still_placed",
                 .tables = {T("Winamax Lyon 1", nowhere, 2000)},
                 .after = {A(fitted0, true, fitted0)}},
        TickCase{.name = "a_minimised_new_table_comes_back_in_its_own_shape",
                 .tables = {T("Winamax Lyon 1", at1, 2000, false, std::nullopt, minimised)},
                 .after = {A(fitted0, true, fitted0)}},
        TickCase{.name = "a_dragged_new_table_is_not_exempt",
                 .tables = {T("Winamax Lyon 1", at1, 2000, false, std::nullopt, dragged)},
                 .after = {A(fitted0, true, fitted0)}},
        TickCase{.name = "a_tick_with_new_tables_splits_no_stack",
                 .tables = {T("Winamax Lyon 1", at1, 2000), old("Winamax Lyon 2", at0), old("Winamax Lyon 3", at0b)},
                 .after = {A(fitted1, true, fitted1), A(at0, true), A(at0b, true)}},

        // --- Put-backs ---
        TickCase{.name = "a_kept_table_moved_5_pixels_is_put_back",
                 .tables = {T("Winamax Lyon 1", {245, 0, 1440, 1080}, 5000, true, Kept{3000, fitted0})},
                 .after = {A(fitted0, true, fitted0, 1)}},
        TickCase{.name = "a_size_off_by_5_counts_too",
                 .tables = {T("Winamax Lyon 1", {240, 0, 1440, 1075}, 5000, true, Kept{3000, fitted0, 1})},
                 .after = {A(fitted0, true, fitted0, 2)}},
        TickCase{.name = "moved_4_pixels_every_way_is_left_alone",
                 .tables = {T("Winamax Lyon 1", {244, 4, 1444, 1076}, 5000, true, Kept{3000, fitted0})},
                 .after = {A({244, 4, 1444, 1076}, true, fitted0)}},
        TickCase{.name = "after_two_put_backs_the_entry_goes",
                 .tables = {T("Winamax Lyon 1", at1, 5000, true, Kept{3000, fitted0, 2})},
                 .after = {A(at1, true)}},
        TickCase{.name = "an_entry_goes_at_8_s",
                 .tables = {T("Winamax Lyon 1", at1, 9000, true, Kept{8000, fitted0})},
                 .after = {A(at1, true)}},
        TickCase{.name = "an_entry_of_7999_ms_is_still_kept",
                 .tables = {T("Winamax Lyon 1", at1, 9000, true, Kept{7999, fitted0})},
                 .after = {A(fitted0, true, fitted0, 1)}},
        TickCase{.name = "a_table_being_dragged_is_not_put_back",
                 .tables = {T("Winamax Lyon 1", at1, 5000, true, Kept{3000, fitted0}, dragged)},
                 .after = {A(at1, true, fitted0)}},
        TickCase{.name = "a_refused_put_back_still_counts",
                 .tables = {T("Winamax Lyon 1", at1, 5000, true, Kept{3000, fitted0}, refuses)},
                 .after = {A(at1, true, fitted0, 1)}},

        // --- Stacks ---
        TickCase{.name = "the_backmost_played_table_of_a_stack_goes_to_a_cell_without_one",
                 .tables = {old("Winamax Lyon 1", at0), old("Winamax Lyon 2", at0b)},
                 .after = {A(at0, true), A(fitted1, true, fitted1)},
                 .log = split_line},
        TickCase{.name = "unless_it_is_under_the_cursor",
                 .tables = {old("Winamax Lyon 1", at0), old("Winamax Lyon 2", at0b, under)},
                 .after = {A(fitted1, true, fitted1), A(at0b, true)},
                 .log = split_front_line},
        TickCase{.name = "or_in_front",
                 .tables = {old("Winamax Lyon 1", at0), old("Winamax Lyon 2", at0b, front)},
                 .after = {A(fitted1, true, fitted1), A(at0b, true)},
                 .log = split_front_line},
        TickCase{.name = "or_dragged",
                 .tables = {old("Winamax Lyon 1", at0), old("Winamax Lyon 2", at0b, dragged)},
                 .after = {A(fitted1, true, fitted1), A(at0b, true)},
                 .log = split_front_line},
        TickCase{.name = "or_waiting_on_the_player",
                 .tables = {old("Winamax Lyon 1", at0), old("Winamax Lyon 2", at0b, queued)},
                 .after = {A(fitted1, true, fitted1), A(at0b, true)},
                 .log = split_front_line},
        TickCase{.name = "both_exempt_nothing_moves",
                 .tables = {old("Winamax Lyon 1", at0, front), old("Winamax Lyon 2", at0b, queued)},
                 .after = {A(at0, true), A(at0b, true)}},
        TickCase{.name = "every_cell_holding_a_played_table_leaves_stacks_alone",
                 .tables = {old("Winamax Lyon 1", at0), old("Winamax Lyon 2", at0b), old("Winamax Lyon 3", at1)},
                 .after = {A(at0, true), A(at0b, true), A(at1, true)}},
        TickCase{.name = "unplayed_tables_make_no_stack",
                 .tables = {old("Winamax Lyon 1", at0), old("Winamax Lyon 2", at0b)},
                 .after = {A(at0, true), A(at0b, true)},
                 .seated = nobody},
        TickCase{.name = "only_played_tables_count_in_a_stack",
                 .tables = {old("Winamax Lyon 1", at0), old("Winamax Lyon 2", at0b), old("Winamax Nice 3", at0)},
                 .after = {A(at0, true), A(fitted1, true, fitted1), A(at0, true)},
                 .seated = std::vector<std::string>{"Lyon 1", "Lyon 2"},
                 .log = split_line},
        TickCase{.name = "a_table_outside_every_cell_is_neither_counted_nor_sent",
                 .tables = {old("Winamax Lyon 1", at0), old("Winamax Lyon 2", nowhere), old("Winamax Lyon 3", nowhere)},
                 .after = {A(at0, true), A(nowhere, true), A(nowhere, true)}},
        TickCase{.name = "a_refused_candidate_ends_the_tick",
                 .tables = {old("Winamax Lyon 1", at0), old("Winamax Lyon 2", at0b, refuses)},
                 .after = {A(at0, true), A(at0b, true)}},
        TickCase{.name = "without_cells_nothing_is_split",
                 .tables = {old("Winamax Lyon 1", at0), old("Winamax Lyon 2", at0b)},
                 .after = {A(at0, true), A(at0b, true)},
                 .cells = {}}),
    [](const auto& info) { return std::string(info.param.name); });

class TilesLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { scene.set_grid(one_each); }
  void tick(Instant at) { tiles_tick(scene.app, scene.screen, at); }

  Scene scene;
  const Instant t0 = Clock::now();
};

TEST_F(TilesLoopTest, AutoOffMovesNothingAndKeepsEveryEntry) {
  scene.set_grid(one_each, false);
  const WindowId table = scene.table("Winamax Lyon 1", at1);
  const WindowId gone = 0xdead;
  {
    auto state = lock_tiles(scene.app);
    state->seen = {{table, t0 - std::chrono::seconds(60)}, {gone, t0}};
    state->placed = {gone};
    state->kept = {{table, {t0 - std::chrono::seconds(60), fitted0, 0}}};
  }
  tick(t0);
  EXPECT_EQ(scene.frame(table), at1);
  EXPECT_TRUE(scene.screen.requests().empty());
  const auto state = lock_tiles(scene.app);
  EXPECT_EQ(state->seen.size(), 2U);
  EXPECT_EQ(state->placed.size(), 1U);
  EXPECT_EQ(state->kept.size(), 1U);
}

TEST_F(TilesLoopTest, ANewTableIsPlacedNotBefore1500Ms) {
  const WindowId table = scene.table("Winamax Lyon 1", at1);
  tick(t0);
  tick(t0 + milliseconds(1500) - nanoseconds(1));
  EXPECT_EQ(scene.frame(table), at1);
  tick(t0 + milliseconds(1500));
  EXPECT_EQ(scene.frame(table), fitted0);
}

TEST_F(TilesLoopTest, AKeptTableIsPutBackTwiceThenLeftWhereItWasMoved) {
  const WindowId table = scene.table("Winamax Lyon 1", at1);
  tick(t0);
  tick(t0 + milliseconds(1500));
  ASSERT_EQ(scene.frame(table), fitted0);
  for (int round = 1; round <= 3; ++round) {
    scene.screen.edit(table, [](desktop::MemoryWindow& w) { w.frame = at1; });
    tick(t0 + milliseconds(1500) + std::chrono::seconds(round));
    EXPECT_EQ(scene.frame(table), round <= 2 ? fitted0 : at1) << "move " << round;
  }
  EXPECT_FALSE(lock_tiles(scene.app)->kept.contains(table));
  EXPECT_TRUE(lock_tiles(scene.app)->placed.contains(table));
}

TEST_F(TilesLoopTest, ATableHiddenAndShownAgainIsPlacedAgainAsNew) {
  const WindowId table = scene.table("Winamax Lyon 1", at1);
  tick(t0);
  tick(t0 + std::chrono::seconds(2));
  ASSERT_EQ(scene.frame(table), fitted0);
  scene.screen.edit(table, [](desktop::MemoryWindow& w) {
    w.visible = false;
    w.frame = at1;
  });
  tick(t0 + std::chrono::seconds(3));
  {
    const auto state = lock_tiles(scene.app);
    EXPECT_TRUE(state->seen.empty());  // no table listed: every entry goes
    EXPECT_TRUE(state->placed.empty());
    EXPECT_TRUE(state->kept.empty());
  }
  scene.screen.edit(table, [](desktop::MemoryWindow& w) { w.visible = true; });
  tick(t0 + std::chrono::seconds(4));
  tick(t0 + std::chrono::seconds(5));
  EXPECT_EQ(scene.frame(table), at1) << "waits 1.5 s from its return";
  tick(t0 + milliseconds(5500));
  EXPECT_EQ(scene.frame(table), fitted0);
}

TEST_F(TilesLoopTest, AWindowThatVanishesMidTickIsSkipped) {
  const WindowId first = scene.table("Winamax Lyon 1", at1);
  const WindowId second = scene.table("Winamax Lyon 2", at1);
  tick(t0);
  // Listed, then gone when the loop moves it.
  scene.screen.vanish_after(second, 2);
  tick(t0 + std::chrono::seconds(2));
  EXPECT_FALSE(scene.screen.peek(second).has_value());
  EXPECT_EQ(scene.frame(first), fitted1) << "the vanished table still counted in cell 0";
  const auto state = lock_tiles(scene.app);
  EXPECT_TRUE(state->placed.contains(second));
  EXPECT_FALSE(state->kept.contains(second));
  EXPECT_TRUE(state->kept.contains(first));
}

TEST_F(TilesLoopTest, AnOverlayOfThisProgramUnderTheCursorStandsForItsTable) {
  const WindowId back = scene.table("Winamax Lyon 2", at0b);
  const WindowId front = scene.table("Winamax Lyon 1", at0);
  {
    auto state = lock_tiles(scene.app);
    for (const WindowId w : {back, front}) {
      state->seen[w] = t0 - std::chrono::seconds(60);
      state->placed.insert(w);
    }
  }
  desktop::MemoryWindow overlay;
  overlay.title = "HUD";
  overlay.process = ::getpid();
  overlay.owner = back;
  overlay.topmost = true;
  overlay.frame = {1000, 700, 50, 50};
  scene.screen.open(overlay);
  scene.screen.set_pointer(testing::pointer_at(1010, 710));
  tick(t0);
  EXPECT_EQ(scene.frame(back), at0b);
  EXPECT_EQ(scene.frame(front), fitted1);
}

}  // namespace
}  // namespace selvanite::tiles
