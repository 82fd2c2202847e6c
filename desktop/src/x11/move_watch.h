#pragma once
// Moves and resizes by the player, seen from outside the window manager. Button 1 goes down on a
// top-level window (the window under the pointer at the press, or the one whose edge the pointer
// is on); while it is held, a change of that window's geometry with the pointer still on it is
// the player moving or sizing it, unless the program itself asked for that place; the button's
// release ends the move. The buttons come from XInput2 raw events on the root window, which
// arrive even while the window manager grabs the pointer; the geometries from the root window's
// structure events, read in the order the server sent them, so that the geometry known when the
// button goes down is the one from before the move.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <chrono>
#include <map>
#include <optional>
#include <span>

#include "base/error.h"
#include "desktop/desktop.h"
#include "x11/connection.h"

namespace desktop::x11 {

// How far off a window the pointer may be and still count as on it: on its edge, or a little
// beyond it while the window catches up with the hand.
inline constexpr std::int32_t pointer_slack = 32;

// A button of the pointer, as a raw event reports it.
struct RawButton {
  unsigned button = 0;  // 1 left, 2 middle, 3 right
  bool down = false;
};

// Raw button (and motion) events of every pointer, on the root window.
class RawPointer {
 public:
  // An error when the server has no XInput 2.2.
  [[nodiscard]] static selvanite::Result<RawPointer> open(Connection& c);
  void select(Connection& c, bool buttons, bool motion) const;
  // The raw button event that an X event is, if it is one.
  [[nodiscard]] std::optional<RawButton> decode(Display* display, XEvent& event) const;
  // Whether an X event is a raw motion or button event.
  [[nodiscard]] bool is_motion(const XEvent& event) const;
  [[nodiscard]] bool is_button(const XEvent& event) const;

 private:
  int m_opcode = 0;
};

// The window button 1 went down on: its top-level window, the managed client inside it, and how
// the client's frame lies against the top-level window (read while nothing moves, it holds for
// the whole move).
struct Pressed {
  xcb_window_t top = 0;
  WindowId client = no_window;
  Rect offset;  // the frame less the top-level window, side by side
};

// The top-level windows' geometries and the state of button 1, kept from the events.
class MoveTracker {
 public:
  // Starts again from the root window's children as they are now (the places the program asked
  // for that they have taken already are taken off the notes).
  void reset(std::map<xcb_window_t, Rect> tops);
  void created(xcb_window_t top, Rect geometry);
  void gone(xcb_window_t top);

  // Whether a press at `at` went down on `top` (or just off its edge), by its geometry as the
  // events have told it so far: at the press, when asked as the press is read.
  [[nodiscard]] bool holds(xcb_window_t top, desktop::Point at) const;
  // The frontmost of `front_to_back` (shown, managed windows) that a press at `at` went down on,
  // by the same geometries: one that holds the point, else one whose edge is just off it; 0 when
  // none.
  [[nodiscard]] xcb_window_t pressed_at(desktop::Point at, std::span<const xcb_window_t> front_to_back) const;
  // The geometry of a top-level window as the events have told it so far.
  [[nodiscard]] std::optional<Rect> geometry(xcb_window_t top) const;

  // Button 1 went down on `pressed` (none: on no managed window), or came up. Up: the end of a
  // move that started, for its window.
  [[nodiscard]] std::optional<WindowId> button_1(bool down, const Pressed& pressed = {});
  [[nodiscard]] const Pressed& pressed() const { return m_pressed; }
  // A top-level window has this geometry now. While button 1 is held on it and no move has
  // started, a change is a candidate move: its geometry when the button went down (or after the
  // program's last move of it).
  [[nodiscard]] std::optional<Rect> configured(xcb_window_t top, Rect geometry);
  // The candidate was the program's own move: a later change is measured from this geometry.
  void moved_by_program(xcb_window_t top, Rect geometry);
  // The candidate was accepted: the window pressed on is being moved.
  void started();

 private:
  std::map<xcb_window_t, Rect> m_tops;
  bool m_held = false;
  Pressed m_pressed;    // the window button 1 went down on
  Rect m_pressed_from;  // its geometry then, or after the program's last move of it
  bool m_moving = false;
};

// The places this process asks the window manager to give top-level windows, from any thread
// and connection, so that the watch can tell the program's moves from the player's: a window that
// takes the place asked for (its corner; a client may fit its size to it) is moving at the
// program's request. The watch takes each note off as the window takes that place, in the order
// the server tells it; a note that is never fulfilled lapses after a few seconds.
void note_own_move(xcb_window_t top, Rect target,
                   std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now());
// Whether the program has asked for a place for `top` that the watch has not seen it take yet.
[[nodiscard]] bool own_move_pending(xcb_window_t top,
                                    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
// Whether `top` has taken a place the program asked for; the note is taken off.
[[nodiscard]] bool take_own_move(xcb_window_t top, Rect geometry,
                                 std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace desktop::x11
