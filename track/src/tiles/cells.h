#pragma once
// Cells: each monitor's work area cut into rows and columns by the count the grid gives it.
// A cell's index is its position in all_cells, the cells of every monitor.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tiles/grid.h"
#include "tiles/screens.h"

namespace selvanite::tiles {

struct Shape {
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  bool operator==(const Shape&) const = default;
};

// The rows and columns for a wanted number of tables: 1, 2 and 3 in one row, 4 as 2 x 2, 5-6 as
// 2 x 3, 7-8 as 2 x 4, 9 as 3 x 3, 10 or more as 3 x 4; none for 0.
[[nodiscard]] Shape grid_shape(std::uint32_t count);

// The cells of one monitor, row by row from the top, each row left to right. They tile the work
// area without gaps or overlaps; their sizes differ by at most one pixel.
[[nodiscard]] std::vector<Rect> monitor_cells(const Screen& screen, const Grid& grid);

// The cells of all monitors: monitors ordered by the x, then the y of their rectangle (ties keep
// the given order), each monitor's cells in turn.
[[nodiscard]] std::vector<Rect> all_cells(std::span<const Screen> screens, const Grid& grid);
// The same for the monitors attached now.
[[nodiscard]] std::vector<Rect> all_cells(desktop::Desktop& desktop, const Grid& grid);

// The lowest index of a cell that holds the rectangle's centre (left and top edges in, right and
// bottom edges out), or none.
[[nodiscard]] std::optional<std::size_t> cell_of_rect(Rect rect, std::span<const Rect> cells);

// A window of this width and height fitted into a cell: its aspect ratio kept, filling the cell
// in one direction and centred in the other. A width or height below 1 gets the whole cell.
[[nodiscard]] Rect fit_in_cell(std::int32_t width, std::int32_t height, Rect cell);

}  // namespace selvanite::tiles
