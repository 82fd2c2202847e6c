#include "tiles/tables.h"

#include "rooms/recognition.h"

namespace selvanite::tiles {

std::optional<TableWindow> table_of(const desktop::WindowInfo& window) {
  // A minimised window is still visible and is listed.
  if (!window.visible || window.owner != desktop::no_window) return std::nullopt;
  if (!window.title || window.title->empty()) return std::nullopt;
  const auto room = rooms::room_rule(rooms::exe_stem(window.executable), *window.title);
  if (!room) return std::nullopt;
  return TableWindow{*window.title, std::string(*room), window.id, window.frame};
}

std::vector<TableWindow> collect_tables(desktop::Desktop& desktop) {
  using desktop::Facts;
  // Everything but the frames for all windows, then the frames of the tables alone: each fact
  // costs the window system requests per window, and most windows are no table.
  std::vector<TableWindow> found;
  std::vector<desktop::WindowId> ids;
  for (const auto& window : desktop.windows(Facts::title | Facts::owner | Facts::state | Facts::process)) {
    if (auto table = table_of(window)) {
      ids.push_back(window.id);
      found.push_back(std::move(*table));
    }
  }
  if (found.empty()) return found;
  const auto frames = desktop.facts_of(ids, Facts::frame);
  std::vector<TableWindow> tables;
  tables.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (i >= frames.size() || !frames[i]) continue;  // closed in the meantime
    found[i].rect = frames[i]->frame;
    tables.push_back(std::move(found[i]));
  }
  return tables;
}

}  // namespace selvanite::tiles
