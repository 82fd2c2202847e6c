#pragma once
// The root window's children as the server stacks them, managed or not, and the requests that
// place an unmanaged window among them. The window manager's client list leaves out windows it
// does not manage (overlays, pop-ups), and it ignores restacking requests for them: both go to
// the server directly here.
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "desktop/desktop.h"
#include "x11/connection.h"

namespace desktop::x11 {

// Which application window each frame holds, kept while the frame lives: a frame holds the same
// window for its whole life, so it is looked for once.
using FrameClients = std::map<xcb_window_t, WindowId>;

// The managed window inside a top-level window (itself, or a child of a window manager frame);
// no_window when there is none.
using ClientFinder = std::function<WindowId(xcb_window_t top)>;

// Front to back. Frames that are not viewable are listed without looking for their client unless
// it is known already.
[[nodiscard]] std::vector<StackedWindow> read_stacking(Connection& connection, FrameClients& known,
                                                       const ClientFinder& client_in);

// For each window, its client area on the screen while it is mapped and viewable and not hidden
// (_NET_WM_STATE_HIDDEN); none otherwise or when it is gone. One round trip for all.
[[nodiscard]] std::vector<std::optional<Rect>> read_shown_client_rects(Connection& connection,
                                                                       std::span<const WindowId> windows);

// Stacks `window` (a child of the root) right above the root's child that holds `anchor`.
// Whether the server took it.
[[nodiscard]] bool stack_above(Connection& connection, xcb_window_t window, xcb_window_t anchor);

}  // namespace desktop::x11
