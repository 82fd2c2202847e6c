#include "hand.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <thread>

namespace tiles_x11 {

Hand::Hand(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}

Hand::~Hand() {
  if (m_display != nullptr) XCloseDisplay(m_display);
}

std::optional<Rect> Hand::frame_of(std::uint64_t window) {
  Window w = static_cast<Window>(window);
  const Window root = DefaultRootWindow(m_display);
  // Up to the child of the root: the window manager's frame.
  for (int depth = 0; depth < 16; ++depth) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(m_display, w, &root_return, &parent, &children, &count) == 0) return std::nullopt;
    if (children != nullptr) XFree(children);
    if (parent == root) break;
    w = parent;
  }
  XWindowAttributes a{};
  if (XGetWindowAttributes(m_display, w, &a) == 0) return std::nullopt;
  return Rect{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

void Hand::move_pointer(Point to) {
  XTestFakeMotionEvent(m_display, -1, to.x, to.y, CurrentTime);
  XSync(m_display, False);
}

void Hand::button(unsigned button, bool down) {
  XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
  XSync(m_display, False);
}

void Hand::key(const char* keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym));
  XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
  XSync(m_display, False);
}

void Hand::drag(Point from, Point to, unsigned which) {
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

}  // namespace tiles_x11
