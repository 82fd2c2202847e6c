#pragma once
// The desktop of an X11 session (EWMH window manager, XRandR monitors).
#include <memory>
#include <string>

#include "base/error.h"
#include "desktop/desktop.h"

namespace desktop {

// Opens one connection to the X display (`display`, or $DISPLAY when empty). The object and its
// connection belong to the calling thread: use it on that thread only, and connect once per thread.
// An error when the display cannot be opened. Without an EWMH window manager the windows are the
// root window's children that are not override-redirect, in the server's stacking order.
[[nodiscard]] selvanite::Result<std::unique_ptr<Desktop>> connect_x11(const std::string& display = {});

}  // namespace desktop

namespace desktop {

// Input from the XTEST devices (software that types and clicks) counts as the player's rather
// than as injected. For tests on a virtual display, where all input comes through XTEST; the
// shipped program never calls it.
void count_xtest_as_player(bool on);

}  // namespace desktop
