#pragma once
// Facts of top-level windows, read in one batch: every request is sent before the first answer
// is awaited, so a listing costs about one round trip to the server, however many windows.
#include <optional>
#include <span>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/geometry.h"
#include "x11/connection.h"

namespace desktop::x11 {

// The managed top-level windows, front to back (_NET_CLIENT_LIST_STACKING reversed). Without a
// window manager that lists them, the root's children that are not override-redirect.
// `managed` tells which of the two it was.
[[nodiscard]] std::vector<xcb_window_t> stacking_front_to_back(Connection& connection, bool* managed = nullptr);

// For each window, its facts (only those asked for are filled), or none when it is gone.
// `managed`: the windows come from the window manager's client list, so each is shown or
// minimised (ICCCM's WM_STATE need not be read; _NET_WM_STATE tells which).
[[nodiscard]] std::vector<std::optional<WindowInfo>> read_windows(Connection& connection,
                                                                  std::span<const xcb_window_t> windows, Facts facts,
                                                                  bool managed = false);

// The decorations that _NET_FRAME_EXTENTS gives (none when it is not set).
[[nodiscard]] Insets insets_of(const Property& extents);

// The client area of a window on the screen; none when gone.
[[nodiscard]] std::optional<Rect> read_client_area(Connection& connection, xcb_window_t window);

}  // namespace desktop::x11
