// Table stepping: which table a step acts on, where it goes, what comes to the front.
#include <gtest/gtest.h>

#include "scene.h"
#include "tiles/shared_values.h"
#include "tiles/table_stepping.h"

namespace selvanite::tiles {
namespace {

using desktop::WindowId;
using testing::Scene;
using testing::two_each;
const auto& fit = testing::fitted_800x600;

constexpr Rect nowhere{-3000, 100, 800, 600};

enum class Op { slot, free, table, stack };

struct Table {
  const char* title;
  Rect rect;
  bool minimised = false;
};

struct StepCase {
  const char* name = "";
  Op op = Op::slot;
  int direction = 1;
  std::vector<Table> tables = {};                       // front to back
  std::optional<std::size_t> cursor_on = std::nullopt;  // the cursor on this table's centre
  std::optional<std::size_t> front = std::nullopt;      // the foreground table
  std::map<std::string, std::uint32_t> cells = two_each;
  std::vector<Rect> after = {};                      // per table
  std::vector<std::size_t> stacking = {};            // afterwards, front to back; empty: unchanged
  std::optional<std::size_t> raised = std::nullopt;  // the foreground afterwards; none: unchanged
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class Stepping : public ::testing::TestWithParam<StepCase> {};

TEST_P(Stepping, ActsOnTheTargetAsTheScreenShowsIt) {
  const StepCase& c = GetParam();
  Scene scene;
  scene.set_grid(c.cells, false);  // works whether or not auto is on
  std::vector<WindowId> ids(c.tables.size());
  for (std::size_t i = c.tables.size(); i-- > 0;) {
    ids[i] = scene.table(c.tables[i].title, c.tables[i].rect);
    scene.screen.edit(ids[i], [&](desktop::MemoryWindow& w) { w.minimised = c.tables[i].minimised; });
  }
  if (c.front) scene.screen.set_foreground(ids[*c.front]);
  if (c.cursor_on) {
    const Rect r = c.tables[*c.cursor_on].rect;
    scene.screen.set_pointer(testing::pointer_at(r.x + r.width / 2, r.y + r.height / 2));
  }
  const auto stacking = scene.screen.stacking();
  const auto foreground = scene.screen.foreground();
  const auto before = *lock_tiles(scene.app);

  switch (c.op) {
    case Op::slot: step_slot(scene.app, scene.screen, c.direction); break;
    case Op::free: step_free(scene.app, scene.screen, c.direction); break;
    case Op::table: step_table(scene.app, scene.screen, c.direction); break;
    case Op::stack: step_in_stack(scene.app, scene.screen, c.direction); break;
  }

  ASSERT_EQ(c.after.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(scene.frame(ids[i]), c.after[i]) << c.tables[i].title;
    if (c.after[i] != c.tables[i].rect) {
      EXPECT_FALSE(scene.screen.peek(ids[i])->minimised) << c.tables[i].title << ": restored";
    }
  }
  std::vector<WindowId> expected_stacking;
  for (const std::size_t i : c.stacking) expected_stacking.push_back(ids[i]);
  EXPECT_EQ(scene.screen.stacking(), c.stacking.empty() ? stacking : expected_stacking);
  EXPECT_EQ(scene.screen.foreground(), c.raised ? ids[*c.raised] : foreground);
  const auto after = *lock_tiles(scene.app);
  EXPECT_TRUE(after.seen == before.seen && after.placed == before.placed && after.kept == before.kept)
      << "the tiles state is left alone";
}

INSTANTIATE_TEST_SUITE_P(
    Slot, Stepping,
    ::testing::Values(
        StepCase{.name = "next_slot_from_the_last_cell_goes_to_cell_0",
                 .tables = {{"Winamax Lyon 1", fit[3]}},
                 .cursor_on = 0,
                 .after = {fit[0]}},
        StepCase{.name = "prev_slot_from_cell_0_goes_to_the_last_cell",
                 .direction = -1,
                 .tables = {{"Winamax Lyon 1", fit[0]}},
                 .cursor_on = 0,
                 .after = {fit[3]}},
        StepCase{.name = "next_slot_swaps_with_the_front_table_of_the_cell_it_lands_in",
                 .tables = {{"Winamax Lyon 2", fit[1]}, {"Winamax Lyon 3", fit[1]}, {"Winamax Lyon 1", fit[0]}},
                 .front = 2,
                 .after = {fit[0], fit[1], fit[1]}},
        StepCase{.name = "next_slot_from_outside_every_cell_goes_to_cell_0_and_swaps_nothing",
                 .tables = {{"Winamax Lyon 1", {100, 100, 800, 600}, true}, {"Winamax Lyon 2", fit[0]}},
                 .front = 0,
                 .after = {fit[0], fit[0]}},  // restored in its normal shape
        StepCase{.name = "with_one_cell_next_slot_refits_the_other_table_then_the_target",
                 .tables = {{"Winamax Lyon 1", {100, 100, 800, 600}}, {"Winamax Lyon 2", {300, 300, 640, 480}}},
                 .cursor_on = 0,
                 .cells = {{"DP-1", 1}},
                 .after = {{240, 0, 1440, 1080}, {240, 0, 1440, 1080}}},
        StepCase{.name = "without_a_target_nothing_moves", .tables = {{"Winamax Lyon 1", fit[3]}}, .after = {fit[3]}},
        StepCase{.name = "without_cells_nothing_moves",
                 .tables = {{"Winamax Lyon 1", fit[3]}},
                 .cursor_on = 0,
                 .cells = {},
                 .after = {fit[3]}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Free, Stepping,
    ::testing::Values(
        StepCase{.name = "next_free_when_every_other_cell_is_taken_does_nothing",
                 .op = Op::free,
                 .tables = {{"Winamax Lyon 1", fit[1]},
                            {"Winamax Lyon 2", fit[0]},
                            {"Winamax Lyon 3", fit[2]},
                            {"Winamax Lyon 4", fit[3]}},
                 .cursor_on = 0,
                 .after = {fit[1], fit[0], fit[2], fit[3]}},
        StepCase{.name = "next_free_skips_the_target_s_own_cell",
                 .op = Op::free,
                 .tables = {{"Winamax Lyon 1", fit[1]},
                            {"Winamax Lyon 2", fit[2]},
                            {"Winamax Lyon 3", fit[3]},
                            {"Winamax Lyon 4", fit[0]}},
                 .cursor_on = 0,
                 .cells = {{"DP-1", 2}, {"DP-2", 2}},
                 .after = {fit[1], fit[2], fit[3], fit[0]}},
        StepCase{.name = "next_free_goes_past_a_taken_cell",
                 .op = Op::free,
                 .tables = {{"Winamax Lyon 1", fit[1]}, {"Winamax Lyon 2", fit[2]}},
                 .cursor_on = 0,
                 .after = {fit[3], fit[2]}},
        StepCase{.name = "prev_free_wraps_to_the_last_cell",
                 .op = Op::free,
                 .direction = -1,
                 .tables = {{"Winamax Lyon 1", fit[0]}, {"Winamax Lyon 2", fit[2]}},
                 .cursor_on = 0,
                 .after = {fit[3], fit[2]}},
        StepCase{.name = "next_free_from_outside_every_cell_begins_at_cell_0",
                 .op = Op::free,
                 .tables = {{"Winamax Lyon 1", nowhere, true}, {"Winamax Lyon 2", fit[1]}, {"Winamax Lyon 3", fit[3]}},
                 .front = 0,
                 .after = {fit[0], fit[1], fit[3]}},
        StepCase{.name = "prev_free_from_outside_every_cell_begins_at_the_last_cell",
                 .op = Op::free,
                 .direction = -1,
                 .tables = {{"Winamax Lyon 1", nowhere, true}, {"Winamax Lyon 2", fit[1]}, {"Winamax Lyon 3", fit[3]}},
                 .front = 0,
                 .after = {fit[2], fit[1], fit[3]}},
        StepCase{.name = "a_single_cell_held_by_the_target_leaves_nowhere_to_go",
                 .op = Op::free,
                 .tables = {{"Winamax Lyon 1", fit[0]}},
                 .cursor_on = 0,
                 .cells = {{"DP-1", 1}},
                 .after = {fit[0]}},
        StepCase{.name = "free_without_cells_does_nothing",
                 .op = Op::free,
                 .tables = {{"Winamax Lyon 1", fit[0]}},
                 .cursor_on = 0,
                 .cells = {},
                 .after = {fit[0]}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading order of these four: Lyon 1 (cell 0), Lyon 3 (cell 1), Lyon 2 (cell 2), Lyon 4 (none).
const std::vector<Table> four_tables{
    {"Winamax Lyon 4", nowhere}, {"Winamax Lyon 3", fit[1]}, {"Winamax Lyon 2", fit[2]}, {"Winamax Lyon 1", fit[0]}};

INSTANTIATE_TEST_SUITE_P(
    Table, Stepping,
    ::testing::Values(StepCase{.name = "next_table_with_no_table_in_front_raises_the_first_in_reading_order",
                               .op = Op::table,
                               .tables = four_tables,
                               .after = {nowhere, fit[1], fit[2], fit[0]},
                               .stacking = {3, 0, 1, 2},
                               .raised = 3},
                      StepCase{.name = "next_table_follows_the_cells",
                               .op = Op::table,
                               .tables = four_tables,
                               .front = 1,
                               .after = {nowhere, fit[1], fit[2], fit[0]},
                               .stacking = {2, 0, 1, 3},
                               .raised = 2},
                      StepCase{.name = "prev_table_from_the_first_wraps_to_the_table_in_no_cell",
                               .op = Op::table,
                               .direction = -1,
                               .tables = four_tables,
                               .front = 3,
                               .after = {nowhere, fit[1], fit[2], fit[0]},
                               .stacking = {0, 1, 2, 3},
                               .raised = 0},
                      StepCase{.name = "next_table_looks_at_the_window_in_front_never_at_the_cursor",
                               .op = Op::table,
                               .tables = four_tables,
                               .cursor_on = 2,
                               .after = {nowhere, fit[1], fit[2], fit[0]},
                               .stacking = {3, 0, 1, 2},
                               .raised = 3},
                      StepCase{.name = "a_single_table_is_raised",
                               .op = Op::table,
                               .tables = {{"Winamax Lyon 1", fit[2]}},
                               .front = 0,
                               .after = {fit[2]},
                               .raised = 0},
                      StepCase{.name = "without_cells_tables_go_by_top_then_left",
                               .op = Op::table,
                               .tables = {{"Winamax Lyon 1", {900, 50, 800, 600}},
                                          {"Winamax Lyon 2", {100, 50, 800, 600}},
                                          {"Winamax Lyon 3", {0, 10, 800, 600}}},
                               .front = 2,
                               .cells = {},
                               .after = {{900, 50, 800, 600}, {100, 50, 800, 600}, {0, 10, 800, 600}},
                               .stacking = {1, 0, 2},
                               .raised = 1},
                      StepCase{.name = "no_tables_nothing", .op = Op::table}),
    [](const auto& info) { return std::string(info.param.name); });

// Three tables piled in cell 1, and one elsewhere.
const std::vector<Table> pile{{"Winamax Lyon 1", {1000, 100, 800, 600}},
                              {"Winamax Lyon 2", {1100, 200, 800, 600}},
                              {"Winamax Lyon 3", {1050, 150, 800, 600}},
                              {"Winamax Lyon 4", fit[3]}};

INSTANTIATE_TEST_SUITE_P(
    Stack, Stepping,
    ::testing::Values(StepCase{.name = "next_in_stack_sends_the_front_table_behind_the_rearmost",
                               .op = Op::stack,
                               .tables = pile,
                               .cursor_on = 0,
                               .after = {pile[0].rect, pile[1].rect, pile[2].rect, pile[3].rect},
                               .stacking = {1, 2, 0, 3},
                               .raised = 1},
                      StepCase{.name = "prev_in_stack_brings_the_rearmost_to_the_front",
                               .op = Op::stack,
                               .direction = -1,
                               .tables = pile,
                               .cursor_on = 0,
                               .after = {pile[0].rect, pile[1].rect, pile[2].rect, pile[3].rect},
                               .stacking = {2, 0, 1, 3},
                               .raised = 2},
                      StepCase{.name = "a_table_alone_in_its_cell_makes_no_stack",
                               .op = Op::stack,
                               .tables = pile,
                               .cursor_on = 3,
                               .after = {pile[0].rect, pile[1].rect, pile[2].rect, pile[3].rect}},
                      StepCase{.name = "without_cells_the_stack_is_what_lies_inside_the_target",
                               .op = Op::stack,
                               .tables = {{"Winamax Lyon 1", {100, 100, 800, 600}},
                                          {"Winamax Lyon 2", {5000, 0, 800, 600}},
                                          {"Winamax Lyon 3", {200, 200, 400, 300}}},
                               .cursor_on = 0,
                               .cells = {},
                               .after = {{100, 100, 800, 600}, {5000, 0, 800, 600}, {200, 200, 400, 300}},
                               .stacking = {2, 1, 0},
                               .raised = 2},
                      StepCase{.name = "without_a_target_nothing",
                               .op = Op::stack,
                               .tables = pile,
                               .after = {pile[0].rect, pile[1].rect, pile[2].rect, pile[3].rect}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HotkeyTarget, IsTheTableUnderTheCursorOrOwningTheDialogThereElseTheTableInFront) {
  Scene scene;
  const WindowId back = scene.table("Winamax Lyon 1", fit[0]);
  const WindowId front = scene.table("Winamax Lyon 2", fit[1]);
  desktop::MemoryWindow dialog;
  dialog.title = "Winamax Lyon 1 - settings";
  dialog.executable = Scene::winamax;
  dialog.owner = back;
  dialog.frame = {2000, 500, 300, 200};
  scene.screen.open(dialog);
  const WindowId editor = scene.other("notes", {3000, 500, 300, 200});
  const auto tables = collect_tables(scene.screen);

  struct Case {
    const char* name;
    desktop::Point cursor;
    WindowId foreground;
    WindowId target;
  };
  const Case cases[] = {
      {"under_the_cursor", {100, 400}, front, back},
      {"a_dialog_stands_for_its_table", {2100, 600}, front, back},
      {"a_window_that_is_no_table_gives_way_to_the_front", {3100, 600}, front, front},
      {"nothing_under_the_cursor_the_front", {-1, -1}, front, front},
      {"neither", {3100, 600}, editor, desktop::no_window},
  };
  for (const Case& c : cases) {
    scene.screen.set_pointer(testing::pointer_at(c.cursor.x, c.cursor.y));
    scene.screen.set_foreground(c.foreground);
    const auto target = hotkey_target(scene.screen, tables);
    EXPECT_EQ(target ? target->hwnd : desktop::no_window, c.target) << c.name;
  }
}

}  // namespace
}  // namespace selvanite::tiles
