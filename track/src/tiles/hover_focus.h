#pragma once
// Hover focus: with the grid's "hover" switch on, the poker table on which the cursor comes to
// rest (two ticks in a row) gets the keyboard, once per visit, and never in the middle of a click
// or a drag. A window of this program that has an owner stands for its owner (an overlay for its
// table).
#include <chrono>

#include "desktop/desktop.h"
#include "shell/app.h"
#include "tiles/shared_values.h"

namespace selvanite::tiles {

inline constexpr std::chrono::milliseconds hover_period{40};

// The loop's own memory between ticks.
struct HoverLoop {
  desktop::WindowId previous = desktop::no_window;  // under the cursor at the last tick
  desktop::WindowId handled = desktop::no_window;   // the window last acted on, or tried
};

// The top-level window under the cursor; an owned window of this program stands for its owner.
// none when the cursor cannot be read or nothing is there.
[[nodiscard]] desktop::WindowId window_under_cursor(desktop::Desktop& desktop);

// One tick at `now`.
void hover_tick(const shell::AppHandle& app, desktop::Desktop& desktop, HoverLoop& loop, Instant now);

// Whether the ticks after this one would do nothing until the window under the cursor changes:
// the window there now is the one the loop last acted on (or tried to).
[[nodiscard]] bool hover_at_rest(const HoverLoop& loop);

// The hover thread: ticks a period apart, for ever. At rest it sleeps until the pointer moves
// (raw motion), crosses into another top-level window or onto the desktop (whatever moved it: the
// player's hand, a warp, a program's absolute motion), or a top-level window is mapped, unmapped,
// moved or restacked, and then ticks at once: a table under a cursor that stopped is focused 40
// to 80 ms later. With hover off it sleeps until the doorbell of the loops rings. Its desktop is
// made at the first tick with hover on and watches nothing while hover is off; a failed tick is
// logged and the next one comes as usual.
void hover_loop(const shell::AppHandle& app);

}  // namespace selvanite::tiles
