#include "tiles/cells.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace selvanite::tiles {
namespace {

// Products and quotients as the 32-bit arithmetic gives them for any real screen, without
// overflow for absurd ones.
std::int32_t split(std::int32_t length, std::int32_t index, std::int32_t parts) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(index) * length / parts);
}

std::int32_t saturate(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t centred(std::int32_t start, std::int32_t room, std::int32_t size) {
  return static_cast<std::int32_t>(start + (static_cast<std::int64_t>(room) - size) / 2);
}

}  // namespace

Shape grid_shape(std::uint32_t count) {
  if (count == 0) return {0, 0};
  if (count <= 3) return {1, static_cast<std::int32_t>(count)};
  if (count == 4) return {2, 2};
  if (count <= 6) return {2, 3};
  if (count <= 8) return {2, 4};
  if (count == 9) return {3, 3};
  return {3, 4};
}

std::vector<Rect> monitor_cells(const Screen& screen, const Grid& grid) {
  const auto found = grid.cells.find(screen.key);
  const Shape shape = grid_shape(found == grid.cells.end() ? 0 : found->second);
  const Rect& work = screen.work;
  std::vector<Rect> cells;
  cells.reserve(static_cast<std::size_t>(shape.rows) * static_cast<std::size_t>(shape.columns));
  for (std::int32_t r = 0; r < shape.rows; ++r) {
    const std::int32_t top = split(work.height, r, shape.rows);
    const std::int32_t bottom = split(work.height, r + 1, shape.rows);
    for (std::int32_t c = 0; c < shape.columns; ++c) {
      const std::int32_t left = split(work.width, c, shape.columns);
      const std::int32_t right = split(work.width, c + 1, shape.columns);
      cells.push_back({work.x + left, work.y + top, right - left, bottom - top});
    }
  }
  return cells;
}

std::vector<Rect> all_cells(std::span<const Screen> screens, const Grid& grid) {
  std::vector<const Screen*> ordered;
  for (const auto& screen : screens) ordered.push_back(&screen);
  std::ranges::stable_sort(ordered, [](const Screen* a, const Screen* b) {
    return std::pair(a->rect.x, a->rect.y) < std::pair(b->rect.x, b->rect.y);
  });
  std::vector<Rect> cells;
  for (const Screen* screen : ordered) {
    const auto own = monitor_cells(*screen, grid);
    cells.insert(cells.end(), own.begin(), own.end());
  }
  return cells;
}

std::vector<Rect> all_cells(desktop::Desktop& desktop, const Grid& grid) {
  return all_cells(collect_monitors(desktop), grid);
}

std::optional<std::size_t> cell_of_rect(Rect rect, std::span<const Rect> cells) {
  const std::int64_t cx = rect.x + static_cast<std::int64_t>(rect.width / 2);
  const std::int64_t cy = rect.y + static_cast<std::int64_t>(rect.height / 2);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Rect& cell = cells[i];
    if (cell.x <= cx && cx < static_cast<std::int64_t>(cell.x) + cell.width && cell.y <= cy &&
        cy < static_cast<std::int64_t>(cell.y) + cell.height) {
      return i;
    }
  }
  return std::nullopt;
}

Rect fit_in_cell(std::int32_t width, std::int32_t height, Rect cell) {
  if (width < 1 || height < 1) return cell;
  const double aspect = static_cast<double>(width) / static_cast<double>(height);
  const double cell_aspect = static_cast<double>(cell.width) / static_cast<double>(cell.height);
  std::int32_t new_width = cell.width;
  std::int32_t new_height = cell.height;
  if (aspect < cell_aspect) {
    new_width = saturate(std::round(aspect * cell.height));
  } else {
    new_height = saturate(std::round(cell.width / aspect));
  }
  return {centred(cell.x, cell.width, new_width), centred(cell.y, cell.height, new_height), new_width, new_height};
}

}  // namespace selvanite::tiles
