#pragma once
// The frame a window manager puts around a toplevel window, asked for and read through the
// window manager's own announcement (_NET_FRAME_EXTENTS), so that a window's outer size is known
// before it is first shown. Event-loop thread only.
#include <gdk/gdk.h>

#include <chrono>
#include <optional>

namespace shell::gtk {

// Frame widths in logical pixels.
struct FrameInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Asks the window manager to announce the frame it will give the realized, unshown window.
void request_frame_extents(GdkWindow* window);

// The frame the window manager announced for the window, if it did.
[[nodiscard]] std::optional<FrameInsets> announced_frame(GdkWindow* window);

// The frame asked for, waiting for the window manager's announcement at most `bound` when the
// window manager says it makes one. Blocks the calling thread meanwhile.
[[nodiscard]] std::optional<FrameInsets> await_frame(GdkWindow* window, std::chrono::milliseconds bound);

}  // namespace shell::gtk
