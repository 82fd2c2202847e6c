#include "gtk/frame_extents.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <poll.h>

#include <algorithm>

namespace shell::gtk {

namespace {

// How many changes of the window's frame the display has told of and the toolkit has not handled
// yet, counted once what the connection holds is read.
int frame_notices(Display* display, ::Window window) {
  struct Count {
    ::Window window;
    Atom frame;
    int seen = 0;
  } count{window, XInternAtom(display, "_NET_FRAME_EXTENTS", False)};
  XEvent unused;
  XCheckIfEvent(
      display, &unused,
      [](Display*, XEvent* event, XPointer arg) -> Bool {
        auto* c = reinterpret_cast<Count*>(arg);
        if (event->type == PropertyNotify && event->xproperty.window == c->window &&
            event->xproperty.atom == c->frame) {
          ++c->seen;
        }
        return False;  // left for the toolkit
      },
      reinterpret_cast<XPointer>(&count));
  return count.seen;
}

}  // namespace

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

std::optional<FrameInsets> await_frame(GdkWindow* window, std::chrono::milliseconds bound) {
  if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return std::nullopt;
  const bool announces = gdk_x11_screen_supports_net_wm_hint(
      gdk_window_get_screen(window), gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"));
  Display* display = GDK_WINDOW_XDISPLAY(window);
  const auto until = std::chrono::steady_clock::now() + bound;
  int notices = frame_notices(display, GDK_WINDOW_XID(window));
  for (;;) {
    // A round trip: an announcement the window manager made before it is in the answer.
    auto frame = announced_frame(window);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (frame || !announces || left.count() <= 0) return frame;
    // One made later comes as a change of the property: read from the connection along with the
    // answer, or still to come, and then it wakes this wait as anything else the display sends.
    const int now = frame_notices(display, GDK_WINDOW_XID(window));
    if (now == notices) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      (void)poll(&connection, 1, static_cast<int>(left.count()));
    }
    notices = now;
  }
}

}  // namespace shell::gtk
