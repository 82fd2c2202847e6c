#include "tiles/tables_view.h"

#include <algorithm>

#include "hud/hero_tables.h"
#include "tiles/cells.h"
#include "tiles/loop_doorbell.h"
#include "tiles/tables.h"
#include "tiles/tiles_state.h"
#include "tiles/title_words.h"

namespace selvanite::tiles {
namespace {

using Json = nlohmann::json;

// nlohmann's default object keeps its members sorted by key, which is the order the view needs.
static_assert(std::is_same_v<Json::object_t, std::map<std::string, Json, std::less<>>>);

}  // namespace

Json grid_json(const Grid& grid) {
  Json cells = Json::object();
  for (const auto& [key, count] : grid.cells) cells[key] = count;
  return Json{{"auto", grid.auto_place}, {"cells", std::move(cells)}, {"hover", grid.hover}, {"pop", grid.pop}};
}

Json tables_view_json(const shell::AppHandle& app, desktop::Desktop& desktop) {
  return tables_view_json(app, desktop, {});
}

Json tables_view_json(const shell::AppHandle& app, desktop::Desktop& desktop,
                      const std::map<desktop::WindowId, desktop::Rect>& sent) {
  Grid grid;
  {
    auto state = lock_tiles(app);
    grid = state->grid;
  }
  Json screens = Json::array();
  for (const Screen& screen : collect_monitors(desktop)) {
    screens.push_back(Json{{"cells", monitor_cells(screen, grid)},
                           {"key", screen.key},
                           {"primary", screen.primary},
                           {"rect", screen.rect}});
  }
  const auto names = hud::hero_table_names(app);
  Json tables = Json::array();
  for (const TableWindow& table : collect_tables(desktop)) {
    const auto playing = is_played(table.title, names);
    tables.push_back(Json{{"playing", playing ? Json(*playing) : Json(nullptr)},
                          {"rect", sent.contains(table.hwnd) ? sent.at(table.hwnd) : table.rect},
                          {"title", table.title},
                          {"turn", waits_on_player(table.hwnd)}});
  }
  // Only worth a look at every window's title while no table is seen.
  const bool wine_desktop = tables.empty() && wine_virtual_desktop_open(desktop);
  return Json{{"grid", grid_json(grid)},
              {"screens", std::move(screens)},
              {"tables", std::move(tables)},
              {"wine_desktop", wine_desktop}};
}

Json tables_grid(const shell::AppHandle& app, desktop::Desktop& desktop, const Grid& grid) {
  std::vector<TableWindow> open;
  if (grid.auto_place) open = collect_tables(desktop);
  {
    auto pop = lock_pop_state();
    pop->enabled = grid.pop;
    if (!grid.pop) pop->queue.clear();
  }
  {
    auto state = lock_tiles(app);
    if (grid.auto_place && !state->grid.auto_place) {
      for (const auto& table : open) state->placed.insert(table.hwnd);
    }
    state->grid = grid;
  }
  // The loops asleep while the pop or hover was off, or while nothing waited, look again.
  ring_loops();
  return tables_view_json(app, desktop);
}

}  // namespace selvanite::tiles
