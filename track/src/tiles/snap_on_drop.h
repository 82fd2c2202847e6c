#pragma once
// Snap on drop: a table that the player drags and lets go snaps into the grid cell under the
// cursor, and the table that occupied that cell moves to the cell the dragged one came from (where
// the tiles loop, when it keeps that table, keeps it from then on).
// Shift held at the drop leaves the table where it fell. Works whether or not "auto" is on.
#include <optional>

#include "desktop/desktop.h"
#include "shell/app.h"

namespace selvanite::tiles {

// One event of the desktop: the start of a table's move or resize is recorded in MoveStart; its
// end drops the table's kept place and snaps it (when `app`, the snap_app cell, is set). Every
// other event, and every event of a window that is no table, changes nothing. Windows are moved
// with no lock held; a refused move leaves its window where it is.
void on_move_size(const std::optional<shell::AppHandle>& app, desktop::Desktop& desktop,
                  const desktop::DesktopEvent& event);

// The move-hook thread: fills snap_app, watches the moves and resizes of windows and hands each
// event to on_move_size, for ever. When the desktop cannot watch them it logs "tables: move hook
// not set — tables will not snap" and ends; tables then never snap.
void move_hook_thread(const shell::AppHandle& app);

}  // namespace selvanite::tiles
