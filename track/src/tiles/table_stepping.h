#pragma once
// Table stepping: moving around the grid without the mouse. Each operation looks at the windows
// and monitors afresh, acts on what it finds with a direction of +1 (next) or -1 (previous), and
// leaves the tiles state alone. Nothing is reported: a refused move or raise is simply ignored.
#include <optional>
#include <span>

#include "desktop/desktop.h"
#include "shell/app.h"
#include "tiles/tables.h"

namespace selvanite::tiles {

// The table a hotkey acts on: the table under the cursor (a dialog of a table stands for the
// table that owns it), else the table in front, else none.
[[nodiscard]] std::optional<TableWindow> hotkey_target(desktop::Desktop& desktop, std::span<const TableWindow> tables);

// The target moves one cell on (cell 0 from outside every cell), swapping with the frontmost
// other table of the cell it lands in.
void step_slot(const shell::AppHandle& app, desktop::Desktop& desktop, int direction);
// The target moves to the nearest cell in the direction that holds no other table.
void step_free(const shell::AppHandle& app, desktop::Desktop& desktop, int direction);
// The next table in reading order (cell, then top, then left) comes to the front.
void step_table(const shell::AppHandle& app, desktop::Desktop& desktop, int direction);
// The tables piled in the target's cell take turns in front: +1 sends the front one to the back,
// -1 brings the back one to the front.
void step_in_stack(const shell::AppHandle& app, desktop::Desktop& desktop, int direction);

}  // namespace selvanite::tiles
