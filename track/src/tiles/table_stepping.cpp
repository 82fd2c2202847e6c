#include "tiles/table_stepping.h"

#include <algorithm>
#include <cstdint>

#include "tiles/cells.h"
#include "tiles/tiles_state.h"
#include "tiles/window_moves.h"

namespace selvanite::tiles {
namespace {

using desktop::WindowId;

// The non-negative remainder: -1 mod 5 is 4.
std::size_t wrap(std::int64_t value, std::size_t n) {
  const auto m = static_cast<std::int64_t>(n);
  return static_cast<std::size_t>(((value % m) + m) % m);
}

// What every step starts from: the cells of the stored grid and the tables, front to back.
struct Scene {
  std::vector<Rect> cells;
  std::vector<TableWindow> tables;
};

Scene look(const shell::AppHandle& app, desktop::Desktop& desktop) {
  Grid grid;
  {
    auto state = lock_tiles(app);
    grid = state->grid;
  }
  Scene scene;
  scene.cells = all_cells(desktop, grid);
  scene.tables = collect_tables(desktop);
  return scene;
}

void move_into(desktop::Desktop& desktop, const TableWindow& table, Rect cell) {
  (void)place_window(desktop, table.hwnd, fit_in_cell(table.normal.width, table.normal.height, cell));
}

}  // namespace

std::optional<TableWindow> hotkey_target(desktop::Desktop& desktop, std::span<const TableWindow> tables) {
  const auto listed = [&](WindowId window) -> std::optional<TableWindow> {
    const auto found = std::ranges::find(tables, window, &TableWindow::hwnd);
    if (window == desktop::no_window || found == tables.end()) return std::nullopt;
    return *found;
  };
  if (const auto pointer = desktop.pointer()) {
    const WindowId under = desktop.window_at(pointer->at);
    if (under != desktop::no_window) {
      if (auto table = listed(desktop.root_owner(under))) return table;
    }
  }
  return listed(desktop.foreground());
}

void step_slot(const shell::AppHandle& app, desktop::Desktop& desktop, int direction) {
  const Scene scene = look(app, desktop);
  const auto target = hotkey_target(desktop, scene.tables);
  if (!target || scene.cells.empty()) return;
  const auto from = cell_of_rect(target->rect, scene.cells);
  const std::size_t to = from ? wrap(static_cast<std::int64_t>(*from) + direction, scene.cells.size()) : 0;
  if (from) {
    const auto occupant = std::ranges::find_if(scene.tables, [&](const TableWindow& table) {
      return table.hwnd != target->hwnd && cell_of_rect(table.rect, scene.cells) == to;
    });
    if (occupant != scene.tables.end()) move_into(desktop, *occupant, scene.cells[*from]);
  }
  move_into(desktop, *target, scene.cells[to]);
}

void step_free(const shell::AppHandle& app, desktop::Desktop& desktop, int direction) {
  const Scene scene = look(app, desktop);
  const auto target = hotkey_target(desktop, scene.tables);
  if (!target || scene.cells.empty()) return;
  const std::size_t n = scene.cells.size();
  const auto own = cell_of_rect(target->rect, scene.cells);
  std::vector<bool> occupied(n, false);
  for (const auto& table : scene.tables) {
    if (table.hwnd == target->hwnd) continue;
    if (const auto cell = cell_of_rect(table.rect, scene.cells)) occupied[*cell] = true;
  }
  // From outside every cell the search begins at cell 0 going forward, at the last going back.
  const std::int64_t start = own ? static_cast<std::int64_t>(*own) : direction < 0 ? static_cast<std::int64_t>(n) : -1;
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t slot = wrap(start + static_cast<std::int64_t>(k) * direction, n);
    if (slot == own || occupied[slot]) continue;
    move_into(desktop, *target, scene.cells[slot]);
    return;
  }
}

void step_table(const shell::AppHandle& app, desktop::Desktop& desktop, int direction) {
  const Scene scene = look(app, desktop);
  if (scene.tables.empty()) return;
  struct Ordered {
    std::size_t cell;  // tables in no cell after all others
    const TableWindow* table;
  };
  std::vector<Ordered> order;
  for (const auto& table : scene.tables) {
    order.push_back({cell_of_rect(table.rect, scene.cells).value_or(scene.cells.size()), &table});
  }
  std::ranges::stable_sort(order, [](const Ordered& a, const Ordered& b) {
    return std::tuple(a.cell, a.table->rect.y, a.table->rect.x) < std::tuple(b.cell, b.table->rect.y, b.table->rect.x);
  });
  const WindowId front = desktop.foreground();
  const auto at = std::ranges::find_if(order, [&](const Ordered& o) { return o.table->hwnd == front; });
  const std::size_t chosen = front != desktop::no_window && at != order.end()
                                 ? wrap(static_cast<std::int64_t>(at - order.begin()) + direction, order.size())
                                 : 0;
  (void)raise_table(desktop, order[chosen].table->hwnd);
}

void step_in_stack(const shell::AppHandle& app, desktop::Desktop& desktop, int direction) {
  const Scene scene = look(app, desktop);
  const auto target = hotkey_target(desktop, scene.tables);
  if (!target) return;
  const auto cell = cell_of_rect(target->rect, scene.cells);
  const Rect area = cell ? scene.cells[*cell] : target->rect;
  std::vector<WindowId> stack;
  for (const auto& table : scene.tables) {
    if (cell_of_rect(table.rect, std::span(&area, 1))) stack.push_back(table.hwnd);
  }
  if (stack.size() < 2) return;
  if (direction > 0) {
    (void)desktop.insert_after(stack.front(), stack.back());
    (void)raise_table(desktop, stack[1]);
  } else {
    (void)raise_table(desktop, stack.back());
  }
}

}  // namespace selvanite::tiles
