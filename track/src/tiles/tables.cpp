#include "tiles/tables.h"

#include <algorithm>

#include "rooms/recognition.h"
#include "rooms/wine_prefixes.h"

namespace selvanite::tiles {

std::optional<TableWindow> table_of(const desktop::WindowInfo& window) {
  // A minimised window is still visible and is listed.
  if (!window.visible || window.owner != desktop::no_window) return std::nullopt;
  if (!window.title || window.title->empty()) return std::nullopt;
  const auto room = rooms::room_rule(rooms::exe_stem(window.executable), *window.title);
  if (!room) return std::nullopt;
  return TableWindow{*window.title, std::string(*room), window.id, window.frame, window.normal};
}

std::vector<TableWindow> collect_tables(desktop::Desktop& desktop) {
  using desktop::Facts;
  // Each fact costs the window system requests per window, and most windows are no table: the
  // titles and owners of all windows first, then the state, frame and process of those alone
  // whose title some room's client could give a table.
  std::vector<desktop::WindowInfo> candidates;
  std::vector<desktop::WindowId> ids;
  for (auto& window : desktop.windows(Facts::title | Facts::owner)) {
    if (window.owner != desktop::no_window || !window.title || window.title->empty()) continue;
    if (!rooms::some_room_accepts_title(*window.title)) continue;
    ids.push_back(window.id);
    candidates.push_back(std::move(window));
  }
  if (ids.empty()) return {};
  const auto facts = desktop.facts_of(ids, Facts::frame | Facts::process);
  std::vector<TableWindow> tables;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i >= facts.size() || !facts[i]) continue;  // closed in the meantime
    desktop::WindowInfo window = *facts[i];
    window.title = std::move(candidates[i].title);
    window.owner = candidates[i].owner;
    if (auto table = table_of(window)) {
      // Where its client writes hand histories follows from the table's process.
      rooms::note_table_process(window.process, table->room);
      tables.push_back(std::move(*table));
    }
  }
  return tables;
}

bool wine_virtual_desktop_open(desktop::Desktop& desktop) {
  return std::ranges::any_of(desktop.windows(desktop::Facts::title | desktop::Facts::state),
                             [](const desktop::WindowInfo& window) {
                               return window.visible && window.title && rooms::is_wine_virtual_desktop(*window.title);
                             });
}

}  // namespace selvanite::tiles
