#pragma once
// Moving a table into a cell, bringing it to the front, handing it the keyboard.
#include <chrono>
#include <span>
#include <vector>

#include "desktop/desktop.h"
#include "tiles/shared_values.h"

namespace selvanite::tiles {

// Restores a minimised or maximised window without activating it, then gives it this
// rectangle with no change of stacking order or activation. Whether the move was accepted.
bool place_window(desktop::Desktop& desktop, desktop::WindowId window, Rect rect);

// place_window for each move in order, then a wait of at most `wait` in all until the window
// manager has applied the accepted ones. Per move, in order: refused, applied or still pending.
std::vector<desktop::MoveOutcome> place_windows(desktop::Desktop& desktop, std::span<const desktop::MoveRequest> moves,
                                                std::chrono::milliseconds wait);

// Brings the table to the front with the keyboard (restoring it when minimised), stamping
// last_own_activation first, also when it is in front already. Whether it came to the front.
bool raise_table(desktop::Desktop& desktop, desktop::WindowId table, Instant now = Clock::now());

// Hands the table the keyboard unless it has it already (then nothing happens, no stamp). A
// refusal is logged ("hover: table 0x... refused the keyboard (joined the window in front: ...)");
// "joined" tells whether there was a window in front whose place the request named.
void focus_table(desktop::Desktop& desktop, desktop::WindowId table, Instant now = Clock::now());

}  // namespace selvanite::tiles
