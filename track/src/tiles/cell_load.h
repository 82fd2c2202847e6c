#pragma once
// How loaded the cells are while tables are being assigned to them: per cell, the played tables
// and all tables assigned so far.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace selvanite::tiles {

struct CellLoad {
  std::uint32_t played = 0;
  std::uint32_t count = 0;
  bool operator==(const CellLoad&) const = default;
};

// Counts one more table into the cell.
void add_table(CellLoad& load, bool played);

// The cell with the fewest played tables; among those the fewest tables; among those the lowest
// index. None when there are no cells.
[[nodiscard]] std::optional<std::size_t> best_cell(std::span<const CellLoad> loads);

}  // namespace selvanite::tiles
