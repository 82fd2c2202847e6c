#pragma once
// The tables view: the one JSON document through which the main window sees table management —
// the monitors with the cells of the current grid, every table with its rectangle and two flags,
// and the stored grid. Every object's members stand in ascending byte order of their keys.
#include <map>
#include <nlohmann/json.hpp>

#include "desktop/desktop.h"
#include "shell/app.h"
#include "tiles/grid.h"

namespace selvanite::tiles {

// The grid as the view writes it: {"auto", "cells", "hover", "pop"}.
[[nodiscard]] nlohmann::json grid_json(const Grid& grid);

// {"grid", "screens": [{"cells", "key", "primary", "rect"}...], "tables": [{"playing", "rect",
// "title", "turn"}...], "wine_desktop"}: screens in the system's order, tables front to back;
// "playing" is null while the HUD is off; "wine_desktop" says that no table is seen while a Wine
// virtual desktop is open (its tables are inside it). Built afresh at each call; changes nothing.
[[nodiscard]] nlohmann::json tables_view_json(const shell::AppHandle& app, desktop::Desktop& desktop);
// The same, with the rectangles of some tables given: where they were just sent, by moves the
// window manager has not applied yet.
[[nodiscard]] nlohmann::json tables_view_json(const shell::AppHandle& app, desktop::Desktop& desktop,
                                              const std::map<desktop::WindowId, desktop::Rect>& sent);

// Stores new grid settings: the pop switch first (switching it off empties the waiting queue),
// then the grid, marking every open table placed when "auto" is being switched on so that only
// tables opened later are placed. Answers the view built afterwards.
[[nodiscard]] nlohmann::json tables_grid(const shell::AppHandle& app, desktop::Desktop& desktop, const Grid& grid);

}  // namespace selvanite::tiles
