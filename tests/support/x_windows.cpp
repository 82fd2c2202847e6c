#include "support/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

namespace selv_test {
namespace {

std::vector<unsigned long> cardinal_list(Display* x, Window window, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 4096, False, type, &actual, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 32) {
    auto* longs = reinterpret_cast<unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

std::string title_of(Display* x, Window window) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(x, "UTF8_STRING", False), &actual, &format, &count, &after, &data) == Success &&
      data != nullptr && count > 0) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(x, window, &name) && name != nullptr) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::vector<ClientWindow> client_windows(const std::string& display) {
  std::vector<ClientWindow> windows;
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return windows;
  XSetErrorHandler(ignore_errors);  // a window may vanish while it is read
  const Window root = DefaultRootWindow(x);
  for (unsigned long id : cardinal_list(x, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x, id, &attributes)) continue;
    ClientWindow window;
    window.id = id;
    window.title = title_of(x, id);
    window.width = attributes.width;
    window.height = attributes.height;
    Window child = None;
    XTranslateCoordinates(x, id, root, 0, 0, &window.x, &window.y, &child);
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(x, id, &hints, &supplied) && (hints.flags & PMinSize)) {
      window.min_width = hints.min_width;
      window.min_height = hints.min_height;
    }
    const auto motif = cardinal_list(x, id, "_MOTIF_WM_HINTS", AnyPropertyType);
    if (motif.size() >= 3 && (motif[0] & 2) != 0) window.decorated = motif[2] != 0;
    const auto pid = cardinal_list(x, id, "_NET_WM_PID", XA_CARDINAL);
    if (!pid.empty()) window.pid = static_cast<int>(pid[0]);
    windows.push_back(window);
  }
  XCloseDisplay(x);
  return windows;
}

std::optional<ClientWindow> wait_for_window(const std::string& display, const std::string& title,
                                            std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (const ClientWindow& window : client_windows(display)) {
      if (window.title == title) return window;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void request_close(const std::string& display, unsigned long window) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  XCloseDisplay(x);
}

}  // namespace selv_test
