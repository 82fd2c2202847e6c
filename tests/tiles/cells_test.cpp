#include "tiles/cells.h"

#include <gtest/gtest.h>

#include "desktop/memory.h"

namespace selvanite::tiles {
namespace {

struct ShapeCase {
  std::uint32_t count;
  Shape shape;
};

class GridShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(GridShape, FollowsTheCount) {
  EXPECT_EQ(grid_shape(GetParam().count), GetParam().shape);
  Grid grid;
  grid.cells["DP-1"] = GetParam().count;
  const Screen screen{"DP-1", {0, 0, 1200, 900}, {0, 0, 1200, 900}, true};
  EXPECT_EQ(monitor_cells(screen, grid).size(),
            static_cast<std::size_t>(GetParam().shape.rows * GetParam().shape.columns));
}

INSTANTIATE_TEST_SUITE_P(Counts, GridShape,
                         testing::Values(ShapeCase{0, {0, 0}}, ShapeCase{1, {1, 1}}, ShapeCase{2, {1, 2}},
                                         ShapeCase{3, {1, 3}}, ShapeCase{4, {2, 2}}, ShapeCase{5, {2, 3}},
                                         ShapeCase{6, {2, 3}}, ShapeCase{7, {2, 4}}, ShapeCase{8, {2, 4}},
                                         ShapeCase{9, {3, 3}}, ShapeCase{10, {3, 4}}, ShapeCase{11, {3, 4}},
                                         ShapeCase{12, {3, 4}}, ShapeCase{4'294'967'295U, {3, 4}}));

Grid grid_of(std::map<std::string, std::uint32_t> cells) {
  Grid grid;
  grid.cells = std::move(cells);
  return grid;
}

TEST(MonitorCells, TileTheWorkAreaRowByRow) {
  const Screen screen{"A", {0, 0, 100, 60}, {0, 0, 100, 60}, true};
  const std::vector<Rect> three{{0, 0, 33, 60}, {33, 0, 33, 60}, {66, 0, 34, 60}};
  EXPECT_EQ(monitor_cells(screen, grid_of({{"A", 3}})), three);

  // The work area, not the monitor, is cut; negative origins work like any other.
  const Screen left{"B", {-1280, -100, 1280, 1024}, {-1280, -70, 1280, 994}, false};
  const std::vector<Rect> six{{-1280, -70, 426, 497}, {-854, -70, 427, 497}, {-427, -70, 427, 497},
                              {-1280, 427, 426, 497}, {-854, 427, 427, 497}, {-427, 427, 427, 497}};
  EXPECT_EQ(monitor_cells(left, grid_of({{"B", 5}})), six);
}

TEST(MonitorCells, NoCountOrZeroGivesNoCells) {
  const Screen screen{"A", {0, 0, 100, 60}, {0, 0, 100, 60}, true};
  EXPECT_TRUE(monitor_cells(screen, grid_of({})).empty());
  EXPECT_TRUE(monitor_cells(screen, grid_of({{"A", 0}, {"other", 4}})).empty());
}

TEST(AllCells, OrdersMonitorsByXThenY) {
  const std::vector<Screen> screens{
      {"right", {1920, 0, 1000, 500}, {1920, 0, 1000, 500}, false},
      {"low", {0, 1080, 1000, 500}, {0, 1080, 1000, 500}, false},
      {"high", {0, 0, 1000, 500}, {0, 0, 1000, 500}, true},
      {"none", {-1000, 0, 1000, 500}, {-1000, 0, 1000, 500}, false},
  };
  const auto cells = all_cells(screens, grid_of({{"right", 1}, {"low", 2}, {"high", 1}, {"gone", 9}}));
  const std::vector<Rect> expected{{0, 0, 1000, 500}, {0, 1080, 500, 500}, {500, 1080, 500, 500}, {1920, 0, 1000, 500}};
  EXPECT_EQ(cells, expected);
  EXPECT_TRUE(all_cells(screens, grid_of({})).empty());
}

TEST(AllCells, TiesKeepTheSystemOrder) {
  const std::vector<Screen> screens{{"second", {0, 0, 100, 100}, {0, 0, 100, 100}, false},
                                    {"first", {0, 0, 100, 100}, {0, 0, 50, 50}, true}};
  const auto cells = all_cells(screens, grid_of({{"first", 1}, {"second", 1}}));
  EXPECT_EQ(cells, (std::vector<Rect>{{0, 0, 100, 100}, {0, 0, 50, 50}}));
}

TEST(AllCells, ReadsTheAttachedMonitors) {
  desktop::MemoryDesktop screen;
  screen.set_monitors({{"HDMI-1", {1920, 0, 1280, 1024}, {1920, 0, 1280, 1000}, false},
                       {"DP-1", {0, 0, 1920, 1080}, {0, 30, 1920, 1050}, true}});
  const auto cells = all_cells(screen, grid_of({{"DP-1", 2}, {"HDMI-1", 1}}));
  EXPECT_EQ(cells, (std::vector<Rect>{{0, 30, 960, 1050}, {960, 30, 960, 1050}, {1920, 0, 1280, 1000}}));
}

struct CentreCase {
  Rect rect;
  std::optional<std::size_t> cell;
};

class CellOfRect : public testing::TestWithParam<CentreCase> {};

// Two cells side by side: [0, 100) x [0, 100) and [100, 200) x [0, 100).
TEST_P(CellOfRect, HoldsTheCentreLeftAndTopEdgesIn) {
  const std::vector<Rect> cells{{0, 0, 100, 100}, {100, 0, 100, 100}, {0, 0, 200, 100}};
  EXPECT_EQ(cell_of_rect(GetParam().rect, cells), GetParam().cell);
}

INSTANTIATE_TEST_SUITE_P(Centres, CellOfRect,
                         testing::Values(CentreCase{{10, 10, 20, 20}, 0},
                                         CentreCase{{0, 0, 200, 50}, 1},               // centre x 100: the right cell
                                         CentreCase{{0, 0, 199, 50}, 0},               // centre x 99
                                         CentreCase{{150, 0, 100, 50}, std::nullopt},  // centre x 200: outside
                                         CentreCase{{0, 50, 50, 100}, std::nullopt},   // centre y 100: below
                                         CentreCase{{0, 0, 1, 1}, 0}, CentreCase{{-5, -5, 11, 11}, 0},  // centre 0, 0
                                         CentreCase{{-7, -7, 11, 11}, std::nullopt},  // centre -2: truncated halves
                                         CentreCase{{-32000, -32000, 160, 28}, std::nullopt}));

TEST(CellOfRect, NoCellsGiveNone) { EXPECT_EQ(cell_of_rect({0, 0, 10, 10}, {}), std::nullopt); }

struct FitCase {
  std::int32_t width;
  std::int32_t height;
  Rect cell;
  Rect fitted;
};

class FitInCell : public testing::TestWithParam<FitCase> {};

TEST_P(FitInCell, KeepsTheAspectAndCentres) {
  EXPECT_EQ(fit_in_cell(GetParam().width, GetParam().height, GetParam().cell), GetParam().fitted);
}

INSTANTIATE_TEST_SUITE_P(Windows, FitInCell,
                         testing::Values(FitCase{400, 300, {0, 0, 640, 520}, {0, 20, 640, 480}},
                                         FitCase{300, 400, {0, 0, 640, 520}, {125, 0, 390, 520}},
                                         FitCase{300, 400, {1000, -500, 640, 520}, {1125, -500, 390, 520}},
                                         FitCase{0, 300, {5, 6, 640, 520}, {5, 6, 640, 520}},
                                         FitCase{400, 0, {5, 6, 640, 520}, {5, 6, 640, 520}},
                                         FitCase{-3, 300, {5, 6, 640, 520}, {5, 6, 640, 520}},
                                         FitCase{640, 520, {0, 0, 640, 520}, {0, 0, 640, 520}},
                                         // Halves round away from zero: 3 / 2 * 5 = 7.5 gives 8.
                                         FitCase{3, 2, {0, 0, 8, 5}, {0, 0, 8, 5}},
                                         FitCase{2, 3, {0, 0, 10, 5}, {3, 0, 3, 5}},
                                         FitCase{853, 684, {0, 0, 960, 540}, {143, 0, 673, 540}},
                                         // Cells without area give windows without area, centred.
                                         FitCase{400, 300, {0, 0, 640, 0}, {320, 0, 0, 0}},
                                         FitCase{400, 300, {7, 7, 0, 0}, {7, 7, 0, 0}}));

}  // namespace
}  // namespace selvanite::tiles
