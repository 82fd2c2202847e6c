#pragma once
// Screen pixels from the root window (all windows as composed on the screen).
#include "desktop/desktop.h"
#include "x11/connection.h"

namespace desktop::x11 {

[[nodiscard]] selvanite::Result<Pixels> read_screen_pixels(Connection& connection, Rect area);

}  // namespace desktop::x11
