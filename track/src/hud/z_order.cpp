#include "hud/z_order.h"

#include <algorithm>

namespace selvanite::hud {

std::optional<desktop::WindowId> stack_target(const std::vector<StackEntry>& front_to_back, desktop::WindowId table,
                                              desktop::WindowId overlay, const shell::Bounds& table_area) {
  const auto at =
      std::find_if(front_to_back.begin(), front_to_back.end(), [&](const StackEntry& e) { return e.client == table; });
  if (at == front_to_back.end()) return std::nullopt;
  const Edges inner = inner_edges(table_area);
  const shell::Bounds spilled = overlay_bounds(table_area);
  const Edges margin = edges_of(desktop::Rect{spilled.x, spilled.y, spilled.width, spilled.height});
  auto anchor = at;
  // Up from the table: windows nearer the front come first in the list, so walk it backwards.
  for (auto w = at; w != front_to_back.begin();) {
    --w;
    if (w->topmost) break;
    if (w->own || !w->area) continue;
    const Edges area = edges_of(*w->area);
    if (overlaps(area, inner)) break;
    if (!overlaps(area, margin)) continue;
    if (w->poker_table) anchor = w;
  }
  // In place: the overlay is among this program's windows right above the anchor.
  for (auto w = anchor; w != front_to_back.begin();) {
    --w;
    if (!w->own) break;
    if (w->client == overlay) return std::nullopt;
  }
  return anchor->client;
}

}  // namespace selvanite::hud
