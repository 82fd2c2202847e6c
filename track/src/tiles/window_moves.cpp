#include "tiles/window_moves.h"

#include "base/log.h"

namespace selvanite::tiles {

bool place_window(desktop::Desktop& desktop, desktop::WindowId window, Rect rect) {
  return desktop.move_resize(window, rect);
}

std::vector<desktop::MoveOutcome> place_windows(desktop::Desktop& desktop, std::span<const desktop::MoveRequest> moves,
                                                std::chrono::milliseconds wait) {
  return desktop.move_and_settle(moves, wait);
}

bool raise_table(desktop::Desktop& desktop, desktop::WindowId table, Instant now) {
  *lock_last_own_activation() = now;
  return desktop.focus(table);
}

void focus_table(desktop::Desktop& desktop, desktop::WindowId table, Instant now) {
  const desktop::WindowId front = desktop.foreground();
  if (front == table) return;
  *lock_last_own_activation() = now;
  // The activation request names the window in front, as the keyboard's current holder; this is
  // what joining that window's input amounts to here.
  const bool joined = front != desktop::no_window;
  if (!desktop.focus(table)) {
    log_line("hover: table " + hex(table) +
             " refused the keyboard (joined the window in front: " + (joined ? "true" : "false") + ")");
  }
}

}  // namespace selvanite::tiles
