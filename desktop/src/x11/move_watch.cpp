#include "x11/move_watch.h"

#include <X11/extensions/XInput2.h>

#include <array>

namespace desktop::x11 {

selvanite::Result<RawButtons> RawButtons::open(Connection& c) {
  int opcode = 0;
  int first_event = 0;
  int first_error = 0;
  if (XQueryExtension(c.display(), "XInputExtension", &opcode, &first_event, &first_error) == 0) {
    return selvanite::fail("the X server has no XInput extension");
  }
  // 2.2 or later: raw events reach the root window whoever grabs the pointer.
  int major = 2;
  int minor = 2;
  if (XIQueryVersion(c.display(), &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
    return selvanite::fail("the X server has no XInput 2.2");
  }
  RawButtons buttons;
  buttons.m_opcode = opcode;
  return buttons;
}

void RawButtons::select(Connection& c, bool on) const {
  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
  if (on) {
    XISetMask(bits.data(), XI_RawButtonPress);
    XISetMask(bits.data(), XI_RawButtonRelease);
  }
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
  XISelectEvents(c.display(), static_cast<Window>(c.root()), &mask, 1);
  XFlush(c.display());
}

std::optional<RawButton> RawButtons::decode(Display* display, XEvent& event) const {
  XGenericEventCookie& cookie = event.xcookie;
  if (cookie.type != GenericEvent || cookie.extension != m_opcode) return std::nullopt;
  if (cookie.evtype != XI_RawButtonPress && cookie.evtype != XI_RawButtonRelease) return std::nullopt;
  if (XGetEventData(display, &cookie) == 0) return std::nullopt;
  const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
  const RawButton button{static_cast<unsigned>(raw->detail), cookie.evtype == XI_RawButtonPress};
  XFreeEventData(display, &cookie);
  return button;
}

void MoveTracker::reset(std::map<xcb_window_t, Rect> tops) {
  m_tops = std::move(tops);
  m_at_press.clear();
  m_held = false;
  m_top = 0;
  m_client = no_window;
}

void MoveTracker::created(xcb_window_t top, Rect geometry) { m_tops.insert_or_assign(top, geometry); }

void MoveTracker::gone(xcb_window_t top) {
  m_tops.erase(top);
  m_at_press.erase(top);
  if (top == m_top) {
    m_top = 0;
    m_client = no_window;
  }
}

std::optional<WindowId> MoveTracker::button_1(bool down) {
  // A press without a release (one missed) ends the earlier move all the same.
  const WindowId ended = m_client;
  m_held = down;
  m_at_press = down ? m_tops : std::map<xcb_window_t, Rect>{};
  m_top = 0;
  m_client = no_window;
  if (ended == no_window) return std::nullopt;
  return ended;
}

std::optional<Rect> MoveTracker::configured(xcb_window_t top, Rect geometry) {
  m_tops.insert_or_assign(top, geometry);
  if (!m_held || moving()) return std::nullopt;
  const auto pressed = m_at_press.find(top);
  if (pressed == m_at_press.end() || pressed->second == geometry) return std::nullopt;
  return pressed->second;
}

void MoveTracker::started(xcb_window_t top, WindowId client) {
  m_top = top;
  m_client = client;
}

}  // namespace desktop::x11
