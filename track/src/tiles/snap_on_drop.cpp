#include "tiles/snap_on_drop.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "base/log.h"
#include "rooms/recognition.h"
#include "tiles/cells.h"
#include "tiles/shared_values.h"
#include "tiles/tables.h"
#include "tiles/thread_desktop.h"
#include "tiles/tiles_state.h"
#include "tiles/window_moves.h"

namespace selvanite::tiles {
namespace {

using desktop::EventKind;
using desktop::WindowId;

// The cell the player dropped the table into: under the cursor, unless Shift is held.
std::optional<std::size_t> drop_cell(desktop::Desktop& desktop, const std::vector<Rect>& cells) {
  if (cells.empty()) return std::nullopt;
  const auto pointer = desktop.pointer();
  if (!pointer || pointer->shift) return std::nullopt;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].contains(pointer->at)) return i;
  }
  return std::nullopt;
}

void snap(const shell::AppHandle& app, desktop::Desktop& desktop, WindowId dropped, const std::optional<Rect>& start) {
  Grid grid;
  {
    auto state = lock_tiles(app);
    // The player placed this table: the tiles loop no longer puts it back.
    state->kept.erase(dropped);
    grid = state->grid;
  }
  const std::vector<Rect> cells = all_cells(desktop, grid);
  const auto target = drop_cell(desktop, cells);
  if (!target) return;

  const std::vector<TableWindow> tables = collect_tables(desktop);
  const auto table = std::ranges::find(tables, dropped, &TableWindow::hwnd);
  if (table == tables.end()) return;
  // Only the frontmost other table of the target cell is swapped out; more of them stay.
  const auto occupant = std::ranges::find_if(tables, [&](const TableWindow& other) {
    return other.hwnd != dropped && cell_of_rect(other.rect, cells) == target;
  });
  if (occupant != tables.end() && start) {
    const auto origin = cell_of_rect(*start, cells);
    if (origin && *origin != *target) {
      const Rect swapped = fit_in_cell(occupant->normal.width, occupant->normal.height, cells[*origin]);
      if (place_window(desktop, occupant->hwnd, swapped)) {
        // The swap is one move: a table the tiles loop keeps is kept in its new cell, not put
        // back onto the dropped one.
        auto state = lock_tiles(app);
        if (const auto kept = state->kept.find(occupant->hwnd); kept != state->kept.end()) kept->second.rect = swapped;
      }
    }
  }
  (void)place_window(desktop, dropped, fit_in_cell(table->normal.width, table->normal.height, cells[*target]));
}

}  // namespace

void on_move_size(const std::optional<shell::AppHandle>& app, desktop::Desktop& desktop,
                  const desktop::DesktopEvent& event) {
  if (event.kind != EventKind::move_size_start && event.kind != EventKind::move_size_end) return;
  const WindowId window = event.window;
  if (window == desktop::no_window || !rooms::room_of_window(desktop, window)) return;
  const auto rect = desktop.frame(window);
  if (!rect) return;  // gone in the meantime

  std::optional<Rect> start;
  {
    auto move = lock_move_start();
    if (event.kind == EventKind::move_size_start) {
      // The desktop may see the start only once the window has begun to move: the frame from
      // before the move, when it knows it, is where the move began.
      const bool before_known = event.frame.width > 0 || event.frame.height > 0;
      *move = MoveStart{window, before_known ? event.frame : *rect};
      return;
    }
    if (*move && (*move)->hwnd == window) start = (*move)->rect;
    move->reset();
  }
  if (!app) return;
  snap(*app, desktop, window, start);
}

void move_hook_thread(const shell::AppHandle& app) {
  (void)set_snap_app(app);
  auto desktop = thread_desktop();
  if (!desktop || !(*desktop)->watch(desktop::Watch::move_size)) {
    log_line("tables: move hook not set \u2014 tables will not snap");
    return;
  }
  desktop::Desktop& d = **desktop;
  constexpr auto period = std::chrono::minutes(1);
  for (;;) {
    const auto asked = std::chrono::steady_clock::now();
    const bool pending = d.wait_for_events(period);
    const auto events = d.take_events();
    // A desktop that cannot block (the memory desktop of tests) would make this loop spin.
    if (!pending && events.empty()) std::this_thread::sleep_until(asked + period);
    for (const auto& event : events) {
      try {
        on_move_size(snap_app(), d, event);
      } catch (const std::exception& error) {
        log_error("tables: a move was not handled", error.what());
      } catch (...) {
        log_error("tables: a move was not handled", "unknown failure");
      }
    }
  }
}

}  // namespace selvanite::tiles
