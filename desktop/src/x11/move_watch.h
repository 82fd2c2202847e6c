#pragma once
// Moves and resizes by the player, seen from outside the window manager. While mouse button 1 is
// held, the first top-level window whose geometry changes, with the pointer on it, is being moved
// or sized by the player; the button's release ends the move. The buttons come from XInput2 raw
// events on the root window, which arrive even while the window manager grabs the pointer; the
// geometries from the root window's structure events, read in the order the server sent them, so
// that the geometry known when the button goes down is the one from before the move.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <map>
#include <optional>

#include "base/error.h"
#include "desktop/desktop.h"
#include "x11/connection.h"

namespace desktop::x11 {

// A button of the pointer, as a raw event reports it.
struct RawButton {
  unsigned button = 0;  // 1 left, 2 middle, 3 right
  bool down = false;
};

// Raw button events of every pointer, on the root window.
class RawButtons {
 public:
  // An error when the server has no XInput 2.2.
  [[nodiscard]] static selvanite::Result<RawButtons> open(Connection& c);
  void select(Connection& c, bool on) const;
  // The raw button event that an X event is, if it is one.
  [[nodiscard]] std::optional<RawButton> decode(Display* display, XEvent& event) const;

 private:
  int m_opcode = 0;
};

// The top-level windows' geometries and the state of button 1, kept from the events.
class MoveTracker {
 public:
  // Starts again from the root window's children as they are now.
  void reset(std::map<xcb_window_t, Rect> tops);
  void created(xcb_window_t top, Rect geometry);
  void gone(xcb_window_t top);
  // Button 1 went down or up. Up: the end of a move that started, for its window.
  [[nodiscard]] std::optional<WindowId> button_1(bool down);
  // A top-level window has this geometry now. While button 1 is held and no move has started,
  // a change is a candidate move: its geometry when the button went down.
  [[nodiscard]] std::optional<Rect> configured(xcb_window_t top, Rect geometry);
  // The candidate was accepted: `client` (inside `top`) is being moved.
  void started(xcb_window_t top, WindowId client);
  [[nodiscard]] bool moving() const { return m_client != no_window; }

 private:
  std::map<xcb_window_t, Rect> m_tops;
  std::map<xcb_window_t, Rect> m_at_press;  // the geometries when button 1 went down
  bool m_held = false;
  xcb_window_t m_top = 0;
  WindowId m_client = no_window;
};

}  // namespace desktop::x11
