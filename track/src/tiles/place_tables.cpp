#include "tiles/place_tables.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <span>

#include "base/log.h"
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

// What placing every table did: the rooms that refused the moves, the rooms whose tables kept
// their own size (each cause has its own sentence on the Tables page), and the targets of the
// moves that the window manager had not applied when the wait ran out.
struct Placement {
  std::vector<std::string> refused;
  std::vector<std::string> fixed_size;
  std::map<desktop::WindowId, Rect> pending;
};

// The table's own size, whole on the work area of the monitor that holds the target's centre,
// centred on the target where it fits.
Rect whole_on_monitor(Rect own, Rect target, const std::vector<desktop::Monitor>& monitors) {
  const desktop::Point centre{target.x + target.width / 2, target.y + target.height / 2};
  const auto monitor =
      std::ranges::find_if(monitors, [&](const desktop::Monitor& m) { return m.work.contains(centre); });
  const Rect work = monitor != monitors.end() ? monitor->work : target;
  const auto place = [](std::int32_t want, std::int32_t size, std::int32_t start, std::int32_t span) {
    return size >= span ? start : std::clamp(want, start, start + span - size);
  };
  return Rect{place(centre.x - own.width / 2, own.width, work.x, work.width),
              place(centre.y - own.height / 2, own.height, work.y, work.height), own.width, own.height};
}

// Whether this table's size refusal was logged already: once per window.
bool first_refusal(desktop::WindowId window) {
  static std::mutex mutex;
  static std::set<desktop::WindowId> logged;
  const std::lock_guard lock(mutex);
  return logged.insert(window).second;
}

// A table that the window manager moved but left at its own size (a client that keeps one size,
// whatever it is told) is kept whole on its monitor's work area and its room named apart from the
// rooms that refused; the first time, a log line says so.
void keep_unsized_whole(desktop::Desktop& desktop, const std::vector<Move>& moves,
                        const std::vector<desktop::MoveOutcome>& outcomes, Placement& placement) {
  std::vector<desktop::WindowId> ids;
  ids.reserve(moves.size());
  for (const Move& move : moves) ids.push_back(move.table->hwnd);
  const auto now = desktop.facts_of(ids, desktop::Facts::frame);
  std::vector<desktop::Monitor> monitors;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (outcomes[i] != desktop::MoveOutcome::applied || !now[i] || now[i]->minimised) continue;
    const Rect got = now[i]->frame;
    const Rect target = moves[i].target;
    const Rect before = moves[i].table->normal;
    // Kept its own size: a size near the one asked for is the window manager's rounding.
    const bool kept = got.width == before.width && got.height == before.height;
    if (!kept || (got.width == target.width && got.height == target.height)) continue;
    if (monitors.empty()) monitors = desktop.monitors();
    const Rect whole = whole_on_monitor(got, target, monitors);
    const TableWindow& table = *moves[i].table;
    if (whole != got) {
      const desktop::MoveRequest again{table.hwnd, whole};
      (void)place_windows(desktop, std::span(&again, 1), answer_wait);
      placement.pending.insert_or_assign(table.hwnd, whole);
    }
    if (std::ranges::find(placement.fixed_size, table.room) == placement.fixed_size.end()) {
      placement.fixed_size.push_back(table.room);
    }
    if (first_refusal(table.hwnd)) {
      log_line("place: table " + hex(table.hwnd) + " keeps its size " + std::to_string(got.width) + "x" +
               std::to_string(got.height) + " and does not fit its cell; it is kept whole on its monitor");
    }
  }
}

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
  // Only a wait shows what the window manager made of the moves.
  if (wait.count() > 0) keep_unsized_whole(desktop, moves, outcomes, placement);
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
  view["fixed_size"] = std::move(placement.fixed_size);
  return view;
}

}  // namespace selvanite::tiles
