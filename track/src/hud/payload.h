#pragma once
// What an overlay page shows, in one JSON object: its table as the web service last sent it, the
// HUD layout and definitions, the hands marked in this run, where the room's client draws each
// seat's cards, whether the table is in front, and the share by which the overlay spills over
// the table. Keys in ascending order: "active", "cards_at", "huds", "layout", "marked", "spill",
// "table".
#include <string_view>

#include "hud/hud_state.h"
#include "shell/app.h"

namespace selvanite::hud {

// The share of the table's client width and height by which an overlay reaches beyond it on
// every side.
inline constexpr double spill_share = 0.25;

// The payload for an overlay label, from a state the caller holds. A label that names no overlay
// gives "table", "cards_at" null and "active" false.
[[nodiscard]] Json hud_payload(const HudState& hud, std::string_view label);
// The same under the HudState lock, which it takes: never call it holding that lock.
[[nodiscard]] Json hud_payload(const shell::AppHandle& app, std::string_view label);

// Sends the payload to the overlay with that label as the event "hud".
Result<void> emit_hud(const shell::AppHandle& app, std::string_view label, const Json& payload);

}  // namespace selvanite::hud
