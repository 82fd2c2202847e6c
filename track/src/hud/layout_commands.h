#pragma once
// The page commands that change the page-owned part of the HUD state: the definitions, the
// layout, and one overlay's panels and drag. Each changes the state under its lock, then sends
// its events from copies: "hud-layout" to every overlay open at the change, "hud-layout-save" and
// "hud-defs-save" to the main window (whose page stores them in the player's settings). Event-loop
// thread; failed sends are ignored.
#include <cstdint>
#include <string>
#include <vector>

#include "hud/hud_state.h"
#include "shell/app.h"
#include "shell/command.h"

namespace selvanite::hud {

using Rows = std::vector<std::vector<std::string>>;

// New definitions, taken as they come; the refresh loop's next pass asks again for every table.
void hud_defs(const shell::AppHandle& app, Json huds);
// A new layout, taken as it comes, to every overlay.
void hud_layout(const shell::AppHandle& app, Json layout);
// The layout's "stats" rows (a layout that is no object becomes one first).
void hud_rows(const shell::AppHandle& app, const Rows& rows);
// One panel's place: layout[key][index in decimal] = [x, y].
void hud_move(const shell::AppHandle& app, const std::string& key, std::uint32_t index, double x, double y);
// The overlay's panel rectangles in page pixels; a label of no overlay changes nothing.
void hud_panels(const shell::AppHandle& app, const std::string& label, std::vector<Panel> panels);
// A panel drag begins or ends; at the end the table gets the keyboard back (on the task pool,
// through the desktop layer's connection of that thread), and only then is the call answered. A
// label of no overlay changes nothing and is answered at once.
void hud_drag(const shell::AppHandle& app, const std::string& label, bool on, shell::Responder responder);

}  // namespace selvanite::hud
