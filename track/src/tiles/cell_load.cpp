#include "tiles/cell_load.h"

#include <utility>

namespace selvanite::tiles {

void add_table(CellLoad& load, bool played) {
  ++load.count;
  if (played) ++load.played;
}

std::optional<std::size_t> best_cell(std::span<const CellLoad> loads) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < loads.size(); ++i) {
    // Strictly better only: on a tie the lower index stays.
    if (!best || std::pair(loads[i].played, loads[i].count) < std::pair(loads[*best].played, loads[*best].count)) {
      best = i;
    }
  }
  return best;
}

}  // namespace selvanite::tiles
