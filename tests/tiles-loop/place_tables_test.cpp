// Place all tables: the two passes, the order of the moves and the rooms that refused.
#include "tiles/place_tables.h"

#include <gtest/gtest.h>

#include "scene.h"
#include "tiles/tables_view.h"

namespace selvanite::tiles {
namespace {

using desktop::WindowId;
using testing::Scene;

using testing::two_each;
const auto& cell_fit = testing::fitted_800x600;
// Where tables stand before: two places in cell 0, one in cell 1, one outside every cell.
constexpr Rect in0{50, 50, 800, 600};
constexpr Rect in0b{100, 300, 800, 600};
constexpr Rect in1{1000, 100, 800, 600};
constexpr Rect nowhere{-3000, 100, 800, 600};

struct Table {
  std::string title;
  Rect rect;
  bool refuses = false;
  bool minimised = false;
  std::string executable = Scene::winamax;
};

struct PlaceCase {
  const char* name = "";
  std::vector<Table> tables = {};  // front to back
  std::map<std::string, std::uint32_t> cells = two_each;
  std::optional<std::vector<std::string>> seated = std::nullopt;
  std::vector<Rect> after = {};         // per table
  std::vector<std::size_t> order = {};  // the tables in the order they were moved
  std::vector<std::string> refused = {};
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PlaceTables : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTables, KeepsCellsThenFillsTheLeastLoaded) {
  const PlaceCase& c = GetParam();
  Scene scene;
  scene.set_grid(c.cells, false);  // runs whether or not auto is on
  scene.seat(c.seated);
  std::vector<WindowId> ids(c.tables.size());
  for (std::size_t i = c.tables.size(); i-- > 0;) {
    const Table& t = c.tables[i];
    ids[i] = scene.table(t.title, t.rect, t.executable);
    scene.screen.edit(ids[i], [&](desktop::MemoryWindow& w) {
      w.refuses_move = t.refuses;
      w.minimised = t.minimised;
    });
  }
  const auto before = scene.screen.stacking();
  const auto foreground = scene.screen.foreground();

  EXPECT_EQ(place_tables(scene.app, scene.screen), c.refused);

  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(scene.frame(ids[i]), c.after[i]) << c.tables[i].title;
    EXPECT_EQ(scene.screen.peek(ids[i])->minimised, c.tables[i].minimised && c.tables[i].refuses) << c.tables[i].title;
  }
  std::vector<WindowId> order;
  for (const std::size_t i : c.order) order.push_back(ids[i]);
  EXPECT_EQ(scene.moved(), order);
  EXPECT_EQ(scene.screen.stacking(), before) << "no table is raised";
  EXPECT_EQ(scene.screen.foreground(), foreground);
  const auto state = lock_tiles(scene.app);
  EXPECT_EQ(state->placed, std::set<WindowId>(ids.begin(), ids.end())) << "every table, moved or not";
  EXPECT_TRUE(state->kept.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceTables,
    ::testing::Values(PlaceCase{.name = "the_front_one_of_two_played_tables_keeps_the_cell",
                                .tables = {{"Winamax Lyon 1", in0}, {"Winamax Lyon 2", in0b}},
                                .after = {cell_fit[0], cell_fit[1]},
                                .order = {0, 1}},
                      PlaceCase{.name = "a_played_table_keeps_its_cell_over_an_unplayed_one_in_front",
                                .tables = {{"Winamax Nice 1", in0}, {"Winamax Lyon 2", in0b}},
                                .seated = std::vector<std::string>{"Lyon 2"},
                                .after = {cell_fit[1], cell_fit[0]},
                                .order = {1, 0}},
                      PlaceCase{.name = "with_a_single_cell_the_unplayed_table_lands_in_it_again",
                                .tables = {{"Winamax Nice 1", in0}, {"Winamax Lyon 2", in0b}},
                                .cells = {{"DP-1", 1}},
                                .seated = std::vector<std::string>{"Lyon 2"},
                                .after = {{240, 0, 1440, 1080}, {240, 0, 1440, 1080}},
                                .order = {1, 0}},
                      PlaceCase{.name = "hud_off_the_front_table_of_each_cell_keeps_it_the_rest_fill_the_emptiest",
                                .tables = {{"Winamax Lyon 1", in0},
                                           {"Winamax Lyon 2", in1},
                                           {"Winamax Lyon 3", in0b},
                                           {"Winamax Lyon 4", in1},
                                           {"Winamax Lyon 5", in0}},
                                .after = {cell_fit[0], cell_fit[1], cell_fit[2], cell_fit[3], cell_fit[0]},
                                .order = {0, 1, 2, 3, 4}},
                      PlaceCase{.name = "a_waiting_table_goes_where_the_fewest_played_tables_are",
                                .tables = {{"Winamax Nice 1", in1}, {"Winamax Lyon 2", in0}, {"Winamax Lyon 3", in0b}},
                                .cells = {{"DP-1", 2}},
                                .seated = std::vector<std::string>{"Lyon 2", "Lyon 3"},
                                // Lyon 2 keeps cell 0 and Nice 1 cell 1; Lyon 3 waits and joins Nice 1, whose
                                // cell holds as many tables as cell 0 but no played one.
                                .after = {cell_fit[1], cell_fit[0], cell_fit[1]},
                                .order = {1, 0, 2}},
                      PlaceCase{.name = "four_tables_outside_the_cells_take_one_cell_each_in_z_order",
                                .tables = {{"Winamax Lyon 1", nowhere},
                                           {"Winamax Lyon 2", nowhere},
                                           {"Winamax Lyon 3", nowhere},
                                           {"Winamax Lyon 4", nowhere}},
                                .after = {cell_fit[0], cell_fit[1], cell_fit[2], cell_fit[3]},
                                .order = {0, 1, 2, 3}},
                      PlaceCase{.name = "a_minimised_table_is_restored_and_keeps_its_shape",
                                .tables = {{"Winamax Lyon 1", in0}, {"Winamax Lyon 2", in0, false, true}},
                                // Its far-off minimised place is in no cell; its normal frame is what is fitted.
                                .after = {cell_fit[0], cell_fit[1]},
                                .order = {0, 1}},
                      PlaceCase{.name = "refusing_rooms_are_named_once_in_the_order_of_refusal",
                                .tables = {{"Winamax Lyon 1", in0, true},
                                           {"Altair - NL 2", in1, true, false, Scene::pokerstars},
                                           {"Winamax Lyon 3", nowhere, true},
                                           {"Winamax Lyon 4", nowhere}},
                                .after = {in0, in1, nowhere, cell_fit[3]},
                                .order = {0, 1, 2, 3},
                                .refused = {"Winamax", "PokerStars"}},
                      PlaceCase{.name = "without_cells_nothing_moves_and_every_table_is_placed",
                                .tables = {{"Winamax Lyon 1", in0}, {"Winamax Lyon 2", nowhere}},
                                .cells = {{"HDMI-9", 3}},
                                .after = {in0, nowhere},
                                .order = {}},
                      PlaceCase{.name = "no_tables", .after = {}, .order = {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TablesPlace, AnswersTheViewWithTheRefusedRooms) {
  Scene scene;
  scene.set_grid({{"DP-1", 1}}, false);
  const WindowId table = scene.table("Winamax Lyon 1", in0);
  scene.screen.edit(table, [](desktop::MemoryWindow& w) { w.refuses_move = true; });
  const auto view = tables_place(scene.app, scene.screen);
  EXPECT_EQ(
      view.dump(),
      R"({"fixed_size":[],"grid":{"auto":false,"cells":{"DP-1":1},"hover":false,"pop":false},"refused":["Winamax"],)"
      R"("screens":[{"cells":[],"key":"DP-2","primary":false,"rect":[1920,0,1920,1080]},)"
      R"({"cells":[[0,0,1920,1080]],"key":"DP-1","primary":true,"rect":[0,0,1920,1080]}],)"
      R"("tables":[{"playing":null,"rect":[50,50,800,600],"title":"Winamax Lyon 1","turn":false}],"wine_desktop":false})");
}

TEST(TablesPlace, AnswersWhereTheTablesWentAlsoBeforeTheWindowManagerHasMovedThem) {
  Scene scene;
  scene.set_grid({{"DP-1", 2}}, false);
  const WindowId slow = scene.table("Winamax Lyon 1", in0);
  scene.screen.edit(slow, [](desktop::MemoryWindow& w) { w.moves_late = true; });
  const WindowId quick = scene.table("Winamax Lyon 2", nowhere);

  const auto rects = [](const nlohmann::json& view) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& table : view["tables"]) out.push_back(table["rect"]);
    return out;
  };
  const auto view = tables_place(scene.app, scene.screen);
  // Front to back: the quick table, moved at once, then the slow one, shown where it was sent.
  EXPECT_EQ(rects(view), nlohmann::json({cell_fit[1], cell_fit[0]}));
  EXPECT_EQ(scene.frame(slow), in0) << "not moved yet";
  EXPECT_EQ(scene.frame(quick), cell_fit[1]);

  scene.screen.apply_late_moves();
  EXPECT_EQ(rects(tables_view_json(scene.app, scene.screen)), rects(view)) << "the answer was what came to be";
}

// A client that keeps one size whatever it is told: its table stays whole on its monitor's work
// area, centred where its cell is as far as that allows, and its room is named as one whose tables
// keep their size, not as one that refused the moves.
TEST(TablesPlace, KeepsATableThatKeepsItsSizeWholeOnItsMonitorAndNamesIt) {
  Scene scene;
  scene.set_grid({{"DP-2", 4}}, false);  // cells of 960 x 520 in DP-2's work area (1920, 0, 1920, 1040)
  std::vector<WindowId> tables;
  for (const char* title : {"Winamax Lyon 1", "Winamax Lyon 2", "Winamax Lyon 3"}) {
    tables.push_back(scene.table(title, nowhere));
    scene.screen.edit(tables.back(), [](desktop::MemoryWindow& w) { w.keeps_size = true; });
  }
  const auto view = tables_place(scene.app, scene.screen);
  EXPECT_EQ(view["fixed_size"], nlohmann::json({"Winamax"}));
  EXPECT_EQ(view["refused"], nlohmann::json::array());
  // Front to back (the last opened first) they take cells 0, 1 and 2; the one in the bottom row
  // rises to stay whole.
  const std::vector<Rect> whole{{1999, 440, 800, 600}, {2959, 0, 800, 600}, {1999, 0, 800, 600}};
  for (std::size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(scene.frame(tables[i]), whole[i]) << i;
  std::vector<nlohmann::json> answered;
  for (const auto& table : view["tables"]) answered.push_back(table["rect"]);
  for (const Rect& rect : whole) EXPECT_NE(std::ranges::find(answered, nlohmann::json(rect)), answered.end());
}

}  // namespace
}  // namespace selvanite::tiles
