#include "tiles/tiles_loop.h"

#include <algorithm>
#include <exception>
#include <set>
#include <thread>

#include "base/log.h"
#include "hud/hero_tables.h"
#include "tiles/cell_load.h"
#include "tiles/cells.h"
#include "tiles/hover_focus.h"
#include "tiles/tables.h"
#include "tiles/thread_desktop.h"
#include "tiles/tiles_state.h"
#include "tiles/title_words.h"
#include "tiles/window_moves.h"

namespace selvanite::tiles {
namespace {

using desktop::WindowId;
using Names = std::optional<std::vector<std::string>>;

// Placement counts every table as played while the HUD is off.
bool played(const TableWindow& table, const Names& names) { return is_played(table.title, names).value_or(true); }

bool moved_away(Rect now, Rect kept) {
  const auto off = [](std::int32_t a, std::int32_t b) {
    return std::abs(static_cast<std::int64_t>(a) - b) > put_back_slack;
  };
  return off(now.x, kept.x) || off(now.y, kept.y) || off(now.width, kept.width) || off(now.height, kept.height);
}

bool expired(const KeptPlace& kept, Instant now) {
  // Whole seconds of age: an entry goes at the first tick at which it is keep_span old.
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - kept.since);
  return age >= keep_span || kept.put_backs >= most_put_backs;
}

struct Books {
  std::vector<std::pair<WindowId, Rect>> put_backs;
  std::vector<std::size_t> fresh;  // the new tables, as indexes into the listing
};

// The bookkeeping of a tick, under the TilesState lock.
Books keep_books(TilesState& state, const std::vector<TableWindow>& tables, WindowId dragged, Instant now) {
  std::set<WindowId> alive;
  for (const auto& table : tables) alive.insert(table.hwnd);
  std::erase_if(state.seen, [&](const auto& entry) { return !alive.contains(entry.first); });
  std::erase_if(state.placed, [&](WindowId window) { return !alive.contains(window); });
  std::erase_if(state.kept,
                [&](const auto& entry) { return !alive.contains(entry.first) || expired(entry.second, now); });
  for (const auto& table : tables) state.seen.try_emplace(table.hwnd, now);

  Books books;
  for (const auto& table : tables) {
    if (table.hwnd == dragged) continue;
    const auto kept = state.kept.find(table.hwnd);
    if (kept == state.kept.end() || !moved_away(table.rect, kept->second.rect)) continue;
    ++kept->second.put_backs;
    books.put_backs.emplace_back(table.hwnd, kept->second.rect);
  }
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const WindowId window = tables[i].hwnd;
    if (!state.placed.contains(window) && now - state.seen.at(window) >= settle_time) books.fresh.push_back(i);
  }
  return books;
}

void place_new_tables(const shell::AppHandle& app, desktop::Desktop& desktop, const std::vector<TableWindow>& tables,
                      const std::vector<std::size_t>& fresh, const std::vector<Rect>& cells, const Names& names,
                      Instant now) {
  std::vector<CellLoad> loads(cells.size());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (std::ranges::find(fresh, i) != fresh.end()) continue;
    if (const auto cell = cell_of_rect(tables[i].rect, cells)) add_table(loads[*cell], played(tables[i], names));
  }
  std::vector<std::pair<WindowId, Rect>> moved;
  for (const std::size_t i : fresh) {
    const TableWindow& table = tables[i];
    const auto cell = best_cell(loads);
    if (!cell) continue;
    // Counted whatever the move's outcome; later new tables see it.
    add_table(loads[*cell], played(table, names));
    const Rect target = fit_in_cell(table.normal.width, table.normal.height, cells[*cell]);
    if (place_window(desktop, table.hwnd, target)) {
      arm_guard(table.hwnd, now);
      moved.emplace_back(table.hwnd, target);
    }
  }
  auto state = lock_tiles(app);
  for (const std::size_t i : fresh) state->placed.insert(tables[i].hwnd);
  for (const auto& [window, target] : moved) state->kept.insert_or_assign(window, KeptPlace{now, target, 0});
}

// Sends one played table out of a crowded cell into a cell without a played table.
void split_a_stack(const shell::AppHandle& app, desktop::Desktop& desktop, const std::vector<TableWindow>& tables,
                   const std::vector<Rect>& cells, const Names& names, WindowId dragged, Instant now) {
  if (cells.empty()) return;
  std::vector<CellLoad> loads(cells.size());
  std::vector<std::vector<const TableWindow*>> stacks(cells.size());  // played tables, front to back
  for (const auto& table : tables) {
    const auto cell = cell_of_rect(table.rect, cells);
    if (!cell) continue;
    const bool is_played = played(table, names);
    add_table(loads[*cell], is_played);
    if (is_played) stacks[*cell].push_back(&table);
  }
  if (std::ranges::all_of(loads, [](const CellLoad& load) { return load.played >= 1; })) return;
  // The foreground and the cursor matter only when there is a stack to split.
  if (std::ranges::none_of(stacks, [](const auto& stack) { return stack.size() >= 2; })) return;
  const WindowId front = desktop.foreground();
  const WindowId under = window_under_cursor(desktop);

  const TableWindow* candidate = nullptr;
  for (const auto& stack : stacks) {
    if (stack.size() < 2) continue;
    for (auto it = stack.rbegin(); it != stack.rend() && !candidate; ++it) {
      const WindowId window = (*it)->hwnd;
      if (window == under || window == front || window == dragged || waits_on_player(window)) continue;
      candidate = *it;
    }
    if (candidate) break;
  }
  if (!candidate) return;
  // Some cell has no played table, so the best cell is one of those.
  const std::size_t cell = *best_cell(loads);
  add_table(loads[cell], true);
  const Rect target = fit_in_cell(candidate->normal.width, candidate->normal.height, cells[cell]);
  if (!place_window(desktop, candidate->hwnd, target)) return;  // tried again at the next tick
  log_line("auto: table " + hex(candidate->hwnd) + " played in a stack, sent to a cell without one");
  arm_guard(candidate->hwnd, now);
  lock_tiles(app)->kept.insert_or_assign(candidate->hwnd, KeptPlace{now, target, 0});
}

[[nodiscard]] bool auto_placement_on(const shell::AppHandle& app) { return lock_tiles(app)->grid.auto_place; }

}  // namespace

void tiles_tick(const shell::AppHandle& app, desktop::Desktop& desktop, Instant now) {
  Grid grid;
  {
    auto state = lock_tiles(app);
    grid = state->grid;
  }
  if (!grid.auto_place) return;

  const std::vector<TableWindow> tables = collect_tables(desktop);
  WindowId dragged = desktop::no_window;
  {
    const auto move = lock_move_start();
    if (*move) dragged = (*move)->hwnd;
  }
  Books books;
  {
    auto state = lock_tiles(app);
    books = keep_books(*state, tables, dragged, now);
  }
  for (const auto& [window, rect] : books.put_backs) {
    if (place_window(desktop, window, rect)) arm_guard(window, now);
  }

  const std::vector<Rect> cells = all_cells(desktop, grid);
  const Names names = hud::hero_table_names(app);
  if (!books.fresh.empty()) {
    place_new_tables(app, desktop, tables, books.fresh, cells, names, now);
  } else {
    split_a_stack(app, desktop, tables, cells, names, dragged, now);
  }
}

void tiles_loop(const shell::AppHandle& app) {
  bool connected = false;
  bool reported = false;
  for (;;) {
    std::this_thread::sleep_for(tiles_period);
    try {
      // No window-system connection is made while automatic placement has never been on.
      if (!connected && !auto_placement_on(app)) continue;
      auto desktop = thread_desktop();
      if (!desktop) {
        if (!reported) log_error("tiles: no desktop", desktop.error());
        reported = true;
        continue;
      }
      connected = true;
      reported = false;
      tiles_tick(app, **desktop, Clock::now());
    } catch (const std::exception& error) {
      log_error("tiles: a tick failed", error.what());
    } catch (...) {
      log_error("tiles: a tick failed", "unknown failure");
    }
  }
}

}  // namespace selvanite::tiles
