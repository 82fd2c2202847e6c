#include "hud/payload.h"

#include <cmath>

#include "reader/layout.h"

namespace selvanite::hud {
namespace {

// A table size as the web service writes it: a non-negative whole number without fraction or
// exponent (6, never 6.0 nor "6"); anything else counts as no size.
std::uint64_t table_size(const Json& table) {
  const auto seats = table.find("max_seats");
  if (seats == table.end()) return 0;
  if (seats->is_number_unsigned()) return seats->get<std::uint64_t>();
  if (seats->is_number_integer() && seats->get<std::int64_t>() > 0) return seats->get<std::uint64_t>();
  return 0;  // negative, fractional or not a number
}

// Single-precision shares written as the exact double of each value.
Json coordinate(float value) { return std::isfinite(value) ? Json(static_cast<double>(value)) : Json(nullptr); }

Json cards_at(const Json& table, const shell::Bounds& client) {
  if (!table.is_object()) return nullptr;
  const auto site = table.find("site");
  if (site == table.end() || !site->is_string()) return nullptr;
  const auto layout = reader::for_room(site->get_ref<const std::string&>());
  if (!layout) return nullptr;
  Json points = Json::array();
  for (const reader::Point& point :
       layout->cards_at(table_size(table), static_cast<float>(client.width), static_cast<float>(client.height))) {
    points.push_back(Json::array({coordinate(point[0]), coordinate(point[1])}));
  }
  return points;
}

}  // namespace

Json hud_payload(const HudState& hud, std::string_view label) {
  Json table = nullptr;
  Json cards = nullptr;
  bool active = false;
  if (const auto overlay = hud.overlays.find(std::string(label)); overlay != hud.overlays.end()) {
    active = overlay->second.active;
    if (const auto cached = hud.tables.find(overlay->second.file_label); cached != hud.tables.end()) {
      table = cached->second.table;
      if (overlay->second.rect) cards = cards_at(table, *overlay->second.rect);
    }
  }
  Json marked = Json::array();
  for (const std::string& id : hud.marked) marked.push_back(id);
  Json payload = Json::object();
  payload["active"] = active;
  payload["cards_at"] = std::move(cards);
  payload["huds"] = hud.huds;
  payload["layout"] = hud.layout;
  payload["marked"] = std::move(marked);
  payload["spill"] = spill_share;
  payload["table"] = std::move(table);
  return payload;
}

Json hud_payload(const shell::AppHandle& app, std::string_view label) {
  const auto hud = lock_hud(app);
  return hud_payload(*hud, label);
}

Result<void> emit_hud(const shell::AppHandle& app, std::string_view label, const Json& payload) {
  return app.emit_to(label, "hud", payload);
}

}  // namespace selvanite::hud
