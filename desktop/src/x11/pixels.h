#pragma once
// Pixels read from the X server: the screen as shown (the root window, every window composed),
// or one drawable of a given visual (a window's own image).
#include <xcb/xcb.h>

#include "desktop/desktop.h"
#include "x11/connection.h"

namespace desktop::x11 {

[[nodiscard]] selvanite::Result<Pixels> read_screen_pixels(Connection& connection, Rect area);

// The pixels of `area` of a drawable (coordinates within it) whose pixel values mean what the
// visual says. The area must lie inside the drawable.
[[nodiscard]] selvanite::Result<Pixels> read_drawable_pixels(Connection& connection, xcb_drawable_t drawable,
                                                             xcb_visualid_t visual, Rect area);

}  // namespace desktop::x11
