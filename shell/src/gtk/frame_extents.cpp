#include "gtk/frame_extents.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>

namespace shell::gtk {

void request_frame_extents(GdkWindow* window) {
  if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return;
  Display* display = GDK_WINDOW_XDISPLAY(window);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = GDK_WINDOW_XID(window);
  event.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  event.xclient.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

std::optional<FrameInsets> announced_frame(GdkWindow* window) {
  if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return std::nullopt;
  Display* display = GDK_WINDOW_XDISPLAY(window);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int read =
      XGetWindowProperty(display, GDK_WINDOW_XID(window), XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data);
  std::optional<FrameInsets> frame;
  if (read == Success && type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr) {
    // Format 32 properties come as longs; the values are X (physical) pixels.
    const auto* values = reinterpret_cast<const long*>(data);
    const int scale = std::max(1, gdk_window_get_scale_factor(window));
    const auto logical = [&](long value) { return static_cast<int>(std::max(0L, value)) / scale; };
    frame = FrameInsets{logical(values[0]), logical(values[2]), logical(values[1]), logical(values[3])};
  }
  if (data != nullptr) XFree(data);
  return frame;
}

}  // namespace shell::gtk
