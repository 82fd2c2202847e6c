#pragma once
// A window's own pixels, whatever lies above it on the screen.
#include <span>
#include <vector>

#include "desktop/desktop.h"
#include "x11/connection.h"

namespace desktop::x11 {

// Per screen rectangle, what `window` itself shows there. The window's image is had through the
// Composite extension on a connection of the call's own: redirected for the call, its region that
// the redirection newly exposes repainted by its client first (awaited for a moment through the
// Damage extension). A rectangle not wholly on the window, and every one where the window's image
// cannot be had (no Composite, a window not shown), reads the screen through `connection`.
[[nodiscard]] std::vector<selvanite::Result<Pixels>> read_window_pixels(Connection& connection, xcb_window_t window,
                                                                        std::span<const Rect> areas);

}  // namespace desktop::x11
