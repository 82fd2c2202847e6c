#include "outside.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <thread>

namespace x11_testing {

Outside::Outside(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}

Outside::~Outside() {
  if (m_display != nullptr) {
    XCloseDisplay(m_display);
  }
}

Window Outside::top_level_of(std::uint64_t window) {
  Window w = static_cast<Window>(window);
  for (int depth = 0; depth < 16; ++depth) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(m_display, w, &root, &parent, &children, &count) == 0) {
      return 0;
    }
    if (children != nullptr) {
      XFree(children);
    }
    if (parent == root) {
      return w;
    }
    w = parent;
  }
  return 0;
}

std::optional<desktop::Rect> Outside::frame_of(std::uint64_t window) {
  const Window top = top_level_of(window);
  if (top == 0) {
    return std::nullopt;
  }
  Window root = 0;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  if (XGetGeometry(m_display, top, &root, &x, &y, &width, &height, &border, &depth) == 0) {
    return std::nullopt;
  }
  return desktop::Rect{x, y, static_cast<std::int32_t>(width + 2 * border),
                       static_cast<std::int32_t>(height + 2 * border)};
}

std::vector<Window> Outside::mapped_top_levels() {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count) == 0) {
    return out;
  }
  for (unsigned i = count; i-- > 0;) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
      out.push_back(children[i]);
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
  return out;
}

std::vector<desktop::Rect> Outside::input_shape(std::uint64_t window) {
  int count = 0;
  int ordering = 0;
  XRectangle* rects = XShapeGetRectangles(m_display, static_cast<Window>(window), ShapeInput, &count, &ordering);
  std::vector<desktop::Rect> out;
  for (int i = 0; i < count; ++i) out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  if (rects != nullptr) XFree(rects);
  return out;
}

namespace {

int ignore_error(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

}  // namespace

std::vector<std::uint32_t> Outside::window_image(std::uint64_t window, desktop::Rect area) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(m_display, static_cast<Window>(window), &attributes) == 0 ||
      attributes.map_state != IsViewable || area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 ||
      area.x + area.width > attributes.width || area.y + area.height > attributes.height) {
    return {};
  }
  // The window may go between the look and the read: its error is an answer, not the end.
  XSync(m_display, False);
  auto* const previous = XSetErrorHandler(ignore_error);
  XImage* image = XGetImage(m_display, static_cast<Window>(window), area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  XSync(m_display, False);
  XSetErrorHandler(previous);
  std::vector<std::uint32_t> out;
  if (image == nullptr) return out;
  out.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
  }
  XDestroyImage(image);
  return out;
}

std::vector<desktop::Rect> Outside::bounding_shape(std::uint64_t window) {
  int count = 0;
  int ordering = 0;
  XRectangle* rects = XShapeGetRectangles(m_display, static_cast<Window>(window), ShapeBounding, &count, &ordering);
  std::vector<desktop::Rect> out;
  for (int i = 0; i < count; ++i) out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  if (rects != nullptr) XFree(rects);
  return out;
}

void Outside::move_pointer(desktop::Point to) {
  XTestFakeMotionEvent(m_display, -1, to.x, to.y, CurrentTime);
  XSync(m_display, False);
}

void Outside::warp_pointer(desktop::Point to) {
  XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, to.x, to.y);
  XSync(m_display, False);
}

void Outside::button(unsigned button, bool down) {
  XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
  XSync(m_display, False);
}

void Outside::key(const char* keysym_name, bool down) {
  const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym_name));
  XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
  XSync(m_display, False);
}

bool Outside::can_grab_keyboard_and_pointer() {
  const Window root = DefaultRootWindow(m_display);
  const int keyboard = XGrabKeyboard(m_display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  const int pointer =
      XGrabPointer(m_display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  XUngrabKeyboard(m_display, CurrentTime);
  XUngrabPointer(m_display, CurrentTime);
  XSync(m_display, False);
  return keyboard == GrabSuccess && pointer == GrabSuccess;
}

namespace {
// Errors of a request checked by this client, for the one thread that checks at a time.
thread_local bool t_refused = false;
int note_refusal(Display*, XErrorEvent*) {
  t_refused = true;
  return 0;
}
}  // namespace

std::optional<desktop::Pixels> Outside::pixels(std::uint64_t window, desktop::Rect area) {
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  XSync(m_display, False);
  t_refused = false;
  const auto previous = XSetErrorHandler(note_refusal);
  XImage* image = XGetImage(m_display, static_cast<Window>(window), area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  XSync(m_display, False);
  XSetErrorHandler(previous);
  if (image == nullptr || t_refused) {
    if (image != nullptr) XDestroyImage(image);
    return std::nullopt;
  }
  desktop::Pixels out{area.width, area.height, {}};
  out.rgb.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
  // The displays of the tests are 24-bit true colour: a pixel value is its red, green and blue.
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x)
      out.rgb.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff));
  }
  XDestroyImage(image);
  return out;
}

std::optional<desktop::Pixels> Outside::screen_pixels(desktop::Rect area) {
  return pixels(DefaultRootWindow(m_display), area);
}

bool Outside::can_grab_key(const char* keysym_name, unsigned modifiers) {
  const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym_name));
  const Window root = DefaultRootWindow(m_display);
  XSync(m_display, False);
  t_refused = false;
  const auto previous = XSetErrorHandler(note_refusal);
  XGrabKey(m_display, code, modifiers, root, False, GrabModeAsync, GrabModeAsync);
  XSync(m_display, False);
  const bool grabbed = !t_refused;
  if (grabbed) XUngrabKey(m_display, code, modifiers, root);
  XSync(m_display, False);
  XSetErrorHandler(previous);
  return grabbed;
}

namespace {
// One 32-bit value of a property of the root window; 0 when it is not there.
unsigned long root_value(Display* display, const char* name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0, 1, False, type,
                         &actual, &format, &count, &after, &data) != Success) {
    return 0;
  }
  unsigned long value = 0;
  if (data != nullptr && count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
  if (data != nullptr) XFree(data);
  return value;
}
}  // namespace

Window Outside::active_window() { return root_value(m_display, "_NET_ACTIVE_WINDOW", XA_WINDOW); }

long Outside::desktop_count() {
  return static_cast<long>(root_value(m_display, "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL));
}

void Outside::set_desktop_count(long count) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = DefaultRootWindow(m_display);
  event.xclient.message_type = XInternAtom(m_display, "_NET_NUMBER_OF_DESKTOPS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = count;
  XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(m_display, False);
}

void Outside::drag(desktop::Point from, desktop::Point to, unsigned which) {
  move_pointer(from);
  button(which, true);
  constexpr int steps = 12;
  for (int i = 1; i <= steps; ++i) {
    // Paced like a hand: the window manager follows motion as it comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    move_pointer({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  button(which, false);
}

Window Outside::open_dock(desktop::Rect rect, const std::vector<long>& strut_partial) {
  const Window w =
      XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), rect.x, rect.y, static_cast<unsigned>(rect.width),
                          static_cast<unsigned>(rect.height), 0, 0, 0x404040);
  const Atom type = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dock = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(m_display, w, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
  XChangeProperty(m_display, w, XInternAtom(m_display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(strut_partial.data()),
                  static_cast<int>(strut_partial.size()));
  XMapWindow(m_display, w);
  XSync(m_display, False);
  return w;
}

void Outside::destroy(Window window) {
  XDestroyWindow(m_display, window);
  XSync(m_display, False);
}

void Outside::sync() { XSync(m_display, False); }

void Outside::watch_maps() {
  XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
  XSync(m_display, False);
}

void Outside::read_maps() {
  const Window root = DefaultRootWindow(m_display);
  XSync(m_display, False);
  while (XPending(m_display) > 0) {
    XEvent event;
    XNextEvent(m_display, &event);
    switch (event.type) {
      case CreateNotify:
        if (event.xcreatewindow.parent == root) {
          const XCreateWindowEvent& c = event.xcreatewindow;
          m_tops[c.window] = {c.x, c.y, c.width + 2 * c.border_width, c.height + 2 * c.border_width};
        }
        break;
      case ConfigureNotify:
        if (event.xconfigure.event == root) {
          const XConfigureEvent& c = event.xconfigure;
          m_tops[c.window] = {c.x, c.y, c.width + 2 * c.border_width, c.height + 2 * c.border_width};
          ++m_changes[c.window];
        }
        break;
      case ReparentNotify:
        // Seen as the window leaves the root for its frame, or comes back.
        if (event.xreparent.parent != root) m_held[event.xreparent.parent] = event.xreparent.window;
        break;
      case MapNotify:
        if (event.xmap.event == root) {
          const auto held = m_held.find(event.xmap.window);
          m_maps.emplace_back(held != m_held.end() ? held->second : event.xmap.window, m_tops[event.xmap.window]);
        }
        break;
      case DestroyNotify:
        m_tops.erase(event.xdestroywindow.window);
        m_held.erase(event.xdestroywindow.window);
        break;
      default: break;
    }
  }
}

std::vector<desktop::Rect> Outside::maps_of(std::uint64_t window) {
  read_maps();
  std::vector<desktop::Rect> out;
  for (const auto& [held, at] : m_maps) {
    if (held == static_cast<Window>(window)) out.push_back(at);
  }
  return out;
}

std::size_t Outside::changes_of(std::uint64_t window) {
  read_maps();
  const auto found = m_changes.find(static_cast<Window>(window));
  return found == m_changes.end() ? 0 : found->second;
}

}  // namespace x11_testing
