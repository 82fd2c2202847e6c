// Snap on drop: the start and end of a table's move as the desktop reports them, and where the
// dropped table and the table it lands on end up.
#include <gtest/gtest.h>

#include "base/log.h"
#include "scene.h"
#include "tiles/shared_values.h"
#include "tiles/snap_on_drop.h"
#include "tiles/thread_desktop.h"
#include "tiles/tiles_loop.h"
#include "tiles/tiles_state.h"

namespace selvanite::tiles {
namespace {

using desktop::DesktopEvent;
using desktop::EventKind;
using desktop::WindowId;
using testing::Scene;
using testing::two_each;
const auto& fit = testing::fitted_800x600;

// Places in the four cells, and outside them.
constexpr Rect in0{50, 50, 800, 600};
constexpr Rect in1{1000, 100, 800, 600};
constexpr Rect in1b{1100, 300, 800, 600};
constexpr Rect in3{2900, 100, 800, 600};
constexpr Rect in3b{3000, 300, 800, 600};
constexpr Rect nowhere{-3000, 100, 800, 600};

DesktopEvent event(EventKind kind, WindowId window, Rect frame = {}) {
  DesktopEvent e;
  e.kind = kind;
  e.window = window;
  e.frame = frame;
  return e;
}

struct Table {
  const char* title;
  Rect rect;  // the dragged table: where it was dropped
  bool refuses = false;
};

enum class Start { recorded, none, other_window };

struct SnapCase {
  const char* name = "";
  std::vector<Table> tables = {};  // front to back; the first is the dragged one
  Rect start = {};                 // the dragged table's frame when the move began
  desktop::Point drop = {};        // the cursor at the drop
  bool shift = false;
  Start recorded = Start::recorded;
  std::map<std::string, std::uint32_t> cells = two_each;
  std::vector<Rect> after = {};
};

void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }

class SnapOnDrop : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapOnDrop, SnapsIntoTheCellUnderTheCursor) {
  const SnapCase& c = GetParam();
  Scene scene;
  scene.set_grid(c.cells, false);  // works whether or not auto is on
  std::vector<WindowId> ids(c.tables.size());
  for (std::size_t i = c.tables.size(); i-- > 0;) {
    ids[i] = scene.table(c.tables[i].title, i == 0 ? c.start : c.tables[i].rect);
    scene.screen.edit(ids[i], [&](desktop::MemoryWindow& w) { w.refuses_move = c.tables[i].refuses; });
  }
  const WindowId dragged = ids[0];
  const Instant now = Clock::now();
  {
    // Every table as the tiles loop keeps it.
    auto state = lock_tiles(scene.app);
    state->kept[dragged] = {now, c.start, 0};
    for (std::size_t i = 1; i < ids.size(); ++i) state->kept[ids[i]] = {now, c.tables[i].rect, 1};
  }

  if (c.recorded != Start::none) {
    const WindowId starter = c.recorded == Start::recorded ? dragged : ids[1];
    on_move_size(scene.app, scene.screen, event(EventKind::move_size_start, starter));
    ASSERT_EQ(*lock_move_start(), (MoveStart{starter, scene.frame(starter)}));
  }
  scene.screen.edit(dragged, [&](desktop::MemoryWindow& w) { w.frame = c.tables[0].rect; });
  scene.screen.set_pointer(testing::pointer_at(c.drop.x, c.drop.y, c.shift));
  scene.screen.clear_requests();
  on_move_size(scene.app, scene.screen, event(EventKind::move_size_end, dragged));

  EXPECT_EQ(*lock_move_start(), std::nullopt);
  EXPECT_FALSE(lock_tiles(scene.app)->kept.contains(dragged)) << "the player placed it";
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(scene.frame(ids[i]), c.after[i]) << c.tables[i].title;
  for (std::size_t i = 1; i < ids.size(); ++i) {
    // A swapped table is kept where the swap put it, so the loop does not put it back.
    EXPECT_EQ(lock_tiles(scene.app)->kept.at(ids[i]), (KeptPlace{now, c.after[i], 1})) << c.tables[i].title;
  }
  EXPECT_TRUE(lock_recent_tables()->empty()) << "no guard";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnapOnDrop,
    ::testing::Values(SnapCase{.name = "onto_an_occupied_cell_the_two_swap",
                               .tables = {{"Winamax Lyon 1", in3b}, {"Winamax Lyon 2", in3}},
                               .start = in1,
                               .drop = {3400, 320},
                               .after = {fit[3], fit[1]}},
                      SnapCase{.name = "with_shift_held_nothing_moves",
                               .tables = {{"Winamax Lyon 1", in3b}, {"Winamax Lyon 2", in3}},
                               .start = in1,
                               .drop = {3400, 320},
                               .shift = true,
                               .after = {in3b, in3}},
                      SnapCase{.name = "into_an_empty_cell_only_the_dropped_table_moves",
                               .tables = {{"Winamax Lyon 1", in3b}, {"Winamax Lyon 2", in0}},
                               .start = in1,
                               .drop = {3400, 320},
                               .after = {fit[3], in0}},
                      SnapCase{.name = "back_into_its_own_cell_the_table_stacked_there_stays",
                               .tables = {{"Winamax Lyon 1", in1b}, {"Winamax Lyon 2", in1}},
                               .start = in1,
                               .drop = {1500, 320},
                               .after = {fit[1], in1}},
                      SnapCase{.name = "from_outside_every_cell_a_stack_forms",
                               .tables = {{"Winamax Lyon 1", in3b}, {"Winamax Lyon 2", in3}},
                               .start = nowhere,
                               .drop = {3400, 320},
                               .after = {fit[3], in3}},
                      SnapCase{.name = "a_cursor_outside_every_cell_moves_nothing",
                               .tables = {{"Winamax Lyon 1", in3b}, {"Winamax Lyon 2", in3}},
                               .start = in1,
                               .drop = {3400, 1060},  // on DP-2's bar, below its work area
                               .after = {in3b, in3}},
                      SnapCase{.name = "without_cells_nothing_moves",
                               .tables = {{"Winamax Lyon 1", in3b}, {"Winamax Lyon 2", in3}},
                               .start = in1,
                               .drop = {3400, 320},
                               .cells = {},
                               .after = {in3b, in3}},
                      SnapCase{.name = "of_three_tables_in_the_cell_only_the_frontmost_other_is_swapped",
                               .tables = {{"Winamax Lyon 1", in3b}, {"Winamax Lyon 2", in3}, {"Winamax Lyon 3", in3}},
                               .start = in0,
                               .drop = {3400, 320},
                               .after = {fit[3], fit[0], in3}},
                      SnapCase{.name = "a_start_recorded_for_another_window_means_no_swap",
                               .tables = {{"Winamax Lyon 1", in3b}, {"Winamax Lyon 2", in3}},
                               .start = in1,
                               .drop = {3400, 320},
                               .recorded = Start::other_window,
                               .after = {fit[3], in3}},
                      SnapCase{.name = "no_start_recorded_means_no_swap",
                               .tables = {{"Winamax Lyon 1", in3b}, {"Winamax Lyon 2", in3}},
                               .start = in1,
                               .drop = {3400, 320},
                               .recorded = Start::none,
                               .after = {fit[3], in3}},
                      SnapCase{.name = "an_occupant_that_refuses_stays_the_dropped_table_moves",
                               .tables = {{"Winamax Lyon 1", in3b}, {"Winamax Lyon 2", in3, true}},
                               .start = in1,
                               .drop = {3400, 320},
                               .after = {fit[3], in3}},
                      SnapCase{.name = "a_resize_at_a_border_lands_in_the_cell_under_the_cursor",
                               .tables = {{"Winamax Lyon 1", {1000, 100, 1000, 600}},
                                          {"Winamax Lyon 2", {1950, 100, 800, 600}}},
                               .start = in1,
                               .drop = {1925, 400},
                               // The widened table's centre is still in cell 1, but the cursor on its right
                               // border is in cell 2: it lands there, and cell 2's table goes to cell 1.
                               .after = {{1920, 232, 960, 576}, fit[1]}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnapAndTilesLoop, ASwapIsOneMoveTheLoopDoesNotUndo) {
  Scene scene;
  scene.set_grid(two_each, true);
  const WindowId occupant = scene.table("Winamax Lyon 2", fit[3]);
  const WindowId dragged = scene.table("Winamax Lyon 1", fit[1]);
  const Instant placed = Clock::now();
  lock_tiles(scene.app)->kept[occupant] = {placed, fit[3], 0};  // placed by the loop a moment ago
  lock_tiles(scene.app)->placed = {occupant, dragged};

  on_move_size(scene.app, scene.screen, event(EventKind::move_size_start, dragged));
  scene.screen.edit(dragged, [](desktop::MemoryWindow& w) { w.frame = in3b; });
  scene.screen.set_pointer(testing::pointer_at(3400, 320));
  on_move_size(scene.app, scene.screen, event(EventKind::move_size_end, dragged));
  ASSERT_EQ(scene.frame(occupant), fit[1]);
  ASSERT_EQ(scene.frame(dragged), fit[3]);

  scene.screen.clear_requests();
  for (const auto after : {std::chrono::milliseconds(430), std::chrono::milliseconds(1430)}) {
    tiles_tick(scene.app, scene.screen, placed + after);
  }
  EXPECT_TRUE(scene.moved().empty()) << "neither put back onto the dropped table nor split off again";
}

class MoveEvents : public ::testing::Test {
 protected:
  void SetUp() override { scene.set_grid(two_each, false); }
  Scene scene;
};

TEST_F(MoveEvents, TheStartTakesTheFrameFromBeforeTheMoveWhenTheDesktopKnowsIt) {
  const WindowId table = scene.table("Winamax Lyon 1", in3);
  on_move_size(scene.app, scene.screen, event(EventKind::move_size_start, table, in1));
  EXPECT_EQ(*lock_move_start(), (MoveStart{table, in1}));
  on_move_size(scene.app, scene.screen, event(EventKind::move_size_start, table));
  EXPECT_EQ(*lock_move_start(), (MoveStart{table, in3})) << "a later start replaces the record";
}

TEST_F(MoveEvents, EventsOfWindowsThatAreNoTablesChangeNothing) {
  const WindowId table = scene.table("Winamax Lyon 1", in1);
  const WindowId editor = scene.other("Winamax Lyon 1 - notes", in3);
  on_move_size(scene.app, scene.screen, event(EventKind::move_size_start, table));
  for (const auto kind : {EventKind::move_size_start, EventKind::move_size_end}) {
    on_move_size(scene.app, scene.screen, event(kind, editor));
    on_move_size(scene.app, scene.screen, event(kind, desktop::no_window));
    on_move_size(scene.app, scene.screen, event(kind, 0xdead));
  }
  on_move_size(scene.app, scene.screen, event(EventKind::flash, table));
  EXPECT_EQ(*lock_move_start(), (MoveStart{table, in1}));
  EXPECT_TRUE(scene.screen.requests().empty());
}

TEST_F(MoveEvents, BeforeTheHookHasTheApplicationTheEndOnlyTakesTheRecord) {
  const WindowId table = scene.table("Winamax Lyon 1", in1);
  lock_tiles(scene.app)->kept[table] = {Clock::now(), in1, 0};
  on_move_size(std::nullopt, scene.screen, event(EventKind::move_size_start, table));
  scene.screen.set_pointer(testing::pointer_at(3400, 320));
  on_move_size(std::nullopt, scene.screen, event(EventKind::move_size_end, table));
  EXPECT_EQ(*lock_move_start(), std::nullopt);
  EXPECT_TRUE(scene.screen.requests().empty());
  EXPECT_TRUE(lock_tiles(scene.app)->kept.contains(table));
}

TEST_F(MoveEvents, AHookThatCannotBeSetIsLoggedAndTheThreadEnds) {
  struct Case {
    const char* name;
    bool reachable;
  };
  for (const Case c : {Case{"watch refused", true}, Case{"no desktop", false}}) {
    auto shared = std::make_shared<desktop::MemoryDesktop>();
    shared->refuse_watch("no XInput");
    set_desktop_maker([&]() -> Result<std::shared_ptr<desktop::Desktop>> {
      if (!c.reachable) return fail("cannot open display");
      return shared;
    });
    ::testing::internal::CaptureStderr();
    move_hook_thread(scene.app);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[selvanite] tables: move hook not set \u2014 tables will not snap\n")
        << c.name;
  }
  set_desktop_maker([]() -> Result<std::shared_ptr<desktop::Desktop>> { return fail("no desktop in this test"); });
  ASSERT_TRUE(snap_app().has_value()) << "filled before the hook is set";
}

}  // namespace
}  // namespace selvanite::tiles
