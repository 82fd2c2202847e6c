#include "scene.h"

#include "hud/hud_state.h"
#include "tiles/shared_values.h"

namespace selvanite::tiles::testing {

std::vector<desktop::Monitor> two_monitors() {
  return {{"DP-2", {1920, 0, 1920, 1080}, {1920, 0, 1920, 1040}, false},
          {"DP-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, true}};
}

desktop::PointerState pointer_at(std::int32_t x, std::int32_t y, bool shift) {
  desktop::PointerState pointer;
  pointer.at = {x, y};
  pointer.shift = shift;
  return pointer;
}

Scene::Scene() {
  app.manage(TilesState{});
  app.manage(hud::HudState{});
  screen.set_monitors(two_monitors());
  *lock_pop_state() = PopState{};
  *lock_move_start() = std::nullopt;
  lock_recent_tables()->clear();
  screen.set_pointer(pointer_at(-1, -1));
  *lock_last_own_activation() = std::nullopt;
}

WindowId Scene::table(const std::string& title, Rect frame, const std::string& executable) {
  desktop::MemoryWindow window;
  window.title = title;
  window.executable = executable;
  window.frame = frame;
  return screen.open(window);
}

WindowId Scene::other(const std::string& title, Rect frame) {
  desktop::MemoryWindow window;
  window.title = title;
  window.executable = "/usr/bin/editor";
  window.frame = frame;
  return screen.open(window);
}

void Scene::set_grid(std::map<std::string, std::uint32_t> cells, bool auto_place) {
  auto state = lock_tiles(app);
  state->grid.cells = std::move(cells);
  state->grid.auto_place = auto_place;
}

void Scene::seat(const std::optional<std::vector<std::string>>& table_names) {
  auto hud = hud::lock_hud(app);
  hud->on = table_names.has_value();
  hud->tables.clear();
  if (!table_names) return;
  for (const auto& name : *table_names) {
    hud->tables["W/" + name + ".txt"] = hud::CachedTable{{{"table_name", name}, {"hero_seat", 1}}, 0, 0, {}};
  }
}

Rect Scene::frame(WindowId window) const {
  const auto w = screen.peek(window);
  return w ? w->frame : Rect{};
}

std::vector<WindowId> Scene::moved() const {
  std::vector<WindowId> ids;
  for (const auto& r : screen.requests()) {
    if (r.kind == desktop::MemoryRequest::Kind::move_resize) ids.push_back(r.window);
  }
  return ids;
}

}  // namespace selvanite::tiles::testing
