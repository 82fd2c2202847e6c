#include "tiles/place_tables.h"

#include <algorithm>
#include <map>

#include "hud/hero_tables.h"
#include "tiles/cell_load.h"
#include "tiles/cells.h"
#include "tiles/tables.h"
#include "tiles/tables_view.h"
#include "tiles/tiles_state.h"
#include "tiles/title_words.h"
#include "tiles/window_moves.h"

namespace selvanite::tiles {
namespace {

struct Move {
  const TableWindow* table = nullptr;
  Rect target;
};

struct Candidate {
  const TableWindow* table = nullptr;
  bool played = false;
};

// Who goes where: a first pass that lets tables keep their own cell, then the rest to the least
// loaded cells. Played tables come before the others in both passes, each kind front to back.
std::vector<Move> plan_moves(const std::vector<TableWindow>& tables, const std::vector<Rect>& cells,
                             const std::optional<std::vector<std::string>>& names) {
  std::vector<Candidate> order;
  for (const bool played : {true, false}) {
    for (const auto& table : tables) {
      // Placement counts every table as played while the HUD is off.
      if (is_played(table.title, names).value_or(true) == played) order.push_back({&table, played});
    }
  }
  std::vector<CellLoad> loads(cells.size());
  std::vector<Move> moves;
  std::vector<Candidate> waiting;
  for (const Candidate& c : order) {
    const auto cell = cell_of_rect(c.table->rect, cells);
    const bool keeps = cell && (c.played ? loads[*cell].played == 0 : loads[*cell].count == 0);
    if (!keeps) {
      waiting.push_back(c);
      continue;
    }
    add_table(loads[*cell], c.played);
    moves.push_back({c.table, fit_in_cell(c.table->normal.width, c.table->normal.height, cells[*cell])});
  }
  for (const Candidate& c : waiting) {
    const auto cell = best_cell(loads);
    if (!cell) break;  // no cells: the waiting tables stay where they are
    add_table(loads[*cell], c.played);
    moves.push_back({c.table, fit_in_cell(c.table->normal.width, c.table->normal.height, cells[*cell])});
  }
  return moves;
}

// What placing every table did: the rooms that refused, and the targets of the moves that the
// window manager had not applied when the wait ran out.
struct Placement {
  std::vector<std::string> refused;
  std::map<desktop::WindowId, Rect> pending;
};

Placement place_all(const shell::AppHandle& app, desktop::Desktop& desktop, std::chrono::milliseconds wait) {
  Grid grid;
  {
    auto state = lock_tiles(app);
    grid = state->grid;
  }
  const std::vector<Rect> cells = all_cells(desktop, grid);
  const std::vector<TableWindow> tables = collect_tables(desktop);
  const auto names = hud::hero_table_names(app);

  const std::vector<Move> moves = plan_moves(tables, cells, names);
  std::vector<desktop::MoveRequest> requests;
  requests.reserve(moves.size());
  for (const Move& move : moves) requests.push_back({move.table->hwnd, move.target});
  const std::vector<desktop::MoveOutcome> outcomes = place_windows(desktop, requests, wait);
  Placement placement;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const TableWindow& table = *moves[i].table;
    if (outcomes[i] == desktop::MoveOutcome::pending) placement.pending.insert_or_assign(table.hwnd, moves[i].target);
    if (outcomes[i] != desktop::MoveOutcome::refused) continue;
    if (std::ranges::find(placement.refused, table.room) == placement.refused.end()) {
      placement.refused.push_back(table.room);
    }
  }
  auto state = lock_tiles(app);
  for (const auto& table : tables) state->placed.insert(table.hwnd);
  return placement;
}

}  // namespace

std::vector<std::string> place_tables(const shell::AppHandle& app, desktop::Desktop& desktop) {
  return place_all(app, desktop, std::chrono::milliseconds(0)).refused;
}

nlohmann::json tables_place(const shell::AppHandle& app, desktop::Desktop& desktop) {
  // The answer shows the tables where they went: built once the window manager has applied the
  // moves, with the targets of those it has not applied yet.
  Placement placement = place_all(app, desktop, answer_wait);
  nlohmann::json view = tables_view_json(app, desktop, placement.pending);
  view["refused"] = std::move(placement.refused);
  return view;
}

}  // namespace selvanite::tiles
