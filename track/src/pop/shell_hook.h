#pragma once
// The equivalent of the Windows shell hook: a table that asks for the player's attention (the
// urgency hint or the demands-attention state turning on) is queued as waiting on the player.
// Flashes are watched only while the pop is on, and a flash counts when it comes while the pop is
// on: switching it on takes the tables that already ask as seen, not as waiting.
#include "desktop/desktop.h"
#include "tiles/shared_values.h"

namespace selvanite::pop {

// A window flashed at `now`: queued once while the pop is on, when it is a poker table (logged
// "pop: table 0x... waits on the player (N before it)").
void on_flash(desktop::Desktop& desktop, desktop::WindowId window, tiles::Instant now);

// The shell-hook thread's body: watches flashes while the pop is on and hands each to on_flash.
// Ends with "pop: no shell-hook window" without a desktop, "pop: shell hook refused" when the
// desktop cannot watch flashes.
void shell_hook_thread();

}  // namespace selvanite::pop
