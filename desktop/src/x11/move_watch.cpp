#include "x11/move_watch.h"

#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace desktop::x11 {

selvanite::Result<RawPointer> RawPointer::open(Connection& c) {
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
  RawPointer pointer;
  pointer.m_opcode = opcode;
  return pointer;
}

void RawPointer::select(Connection& c, bool buttons, bool motion) const {
  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
  if (buttons) {
    XISetMask(bits.data(), XI_RawButtonPress);
    XISetMask(bits.data(), XI_RawButtonRelease);
  }
  if (motion) XISetMask(bits.data(), XI_RawMotion);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
  XISelectEvents(c.display(), static_cast<Window>(c.root()), &mask, 1);
  XFlush(c.display());
}

bool RawPointer::is_motion(const XEvent& event) const {
  const XGenericEventCookie& cookie = event.xcookie;
  return cookie.type == GenericEvent && cookie.extension == m_opcode && cookie.evtype == XI_RawMotion;
}

bool RawPointer::is_button(const XEvent& event) const {
  const XGenericEventCookie& cookie = event.xcookie;
  return cookie.type == GenericEvent && cookie.extension == m_opcode &&
         (cookie.evtype == XI_RawButtonPress || cookie.evtype == XI_RawButtonRelease);
}

std::optional<RawButton> RawPointer::decode(Display* display, XEvent& event) const {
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
  for (const auto& [top, geometry] : m_tops) {
    (void)take_own_move(top, geometry);
  }
  m_held = false;
  m_pressed = {};
  m_moving = false;
}

void MoveTracker::created(xcb_window_t top, Rect geometry) { m_tops.insert_or_assign(top, geometry); }

void MoveTracker::gone(xcb_window_t top) {
  m_tops.erase(top);
  if (top == m_pressed.top) {
    m_pressed = {};
    m_moving = false;
  }
}

namespace {

Rect grown(Rect r, std::int32_t by) { return Rect{r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

}  // namespace

bool MoveTracker::holds(xcb_window_t top, desktop::Point at) const {
  const auto known = m_tops.find(top);
  return known != m_tops.end() && grown(known->second, pointer_slack).contains(at);
}

std::optional<Rect> MoveTracker::geometry(xcb_window_t top) const {
  const auto known = m_tops.find(top);
  return known == m_tops.end() ? std::nullopt : std::optional(known->second);
}

xcb_window_t MoveTracker::pressed_at(desktop::Point at, std::span<const xcb_window_t> front_to_back) const {
  for (const std::int32_t reach : {0, pointer_slack}) {
    for (const xcb_window_t top : front_to_back) {
      const auto known = m_tops.find(top);
      if (known != m_tops.end() && grown(known->second, reach).contains(at)) {
        return top;
      }
    }
  }
  return 0;
}

std::optional<WindowId> MoveTracker::button_1(bool down, const Pressed& pressed) {
  // A press without a release (one missed) ends the earlier move all the same.
  const std::optional<WindowId> ended = m_moving ? std::optional(m_pressed.client) : std::nullopt;
  m_held = down;
  m_pressed = down ? pressed : Pressed{};
  const auto known = m_tops.find(m_pressed.top);
  if (known == m_tops.end() || m_pressed.client == no_window) {
    m_pressed = {};
  } else {
    m_pressed_from = known->second;
  }
  m_moving = false;
  return ended;
}

std::optional<Rect> MoveTracker::configured(xcb_window_t top, Rect geometry) {
  m_tops.insert_or_assign(top, geometry);
  // Only the window the button went down on can be moving under the player's hand.
  if (!m_held || m_moving || top == 0 || top != m_pressed.top || geometry == m_pressed_from) return std::nullopt;
  return m_pressed_from;
}

void MoveTracker::moved_by_program(xcb_window_t top, Rect geometry) {
  if (top == m_pressed.top) {
    m_pressed_from = geometry;
  }
}

void MoveTracker::started() { m_moving = true; }

namespace {

// How long a note is kept: a request reaches the window manager within moments, and a loaded
// machine may take a while.
constexpr std::chrono::seconds own_move_span{5};
// More than the program ever asks at once (every table, twice).
constexpr std::size_t own_moves_kept = 256;

struct OwnMove {
  xcb_window_t top = 0;
  Rect target;
  std::chrono::steady_clock::time_point at;
};

struct OwnMoves {
  std::mutex mutex;
  std::vector<OwnMove> moves;  // oldest first
};

OwnMoves& own_moves() {
  // Never destroyed: threads of the window system may still ask while the process ends.
  static auto* const moves = new OwnMoves;
  return *moves;
}

}  // namespace

void note_own_move(xcb_window_t top, Rect target, std::chrono::steady_clock::time_point at) {
  if (top == 0) {
    return;
  }
  OwnMoves& own = own_moves();
  const std::lock_guard lock(own.mutex);
  // A request asked again (a restore asks until the frame fits) is one note.
  std::erase_if(own.moves, [&](const OwnMove& move) {
    return at - move.at >= own_move_span || (move.top == top && move.target.x == target.x && move.target.y == target.y);
  });
  if (own.moves.size() >= own_moves_kept) {
    own.moves.erase(own.moves.begin());
  }
  own.moves.push_back(OwnMove{top, target, at});
}

bool own_move_pending(xcb_window_t top, std::chrono::steady_clock::time_point now) {
  OwnMoves& own = own_moves();
  const std::lock_guard lock(own.mutex);
  return std::ranges::any_of(own.moves,
                             [&](const OwnMove& move) { return move.top == top && now - move.at < own_move_span; });
}

bool take_own_move(xcb_window_t top, Rect geometry, std::chrono::steady_clock::time_point now) {
  OwnMoves& own = own_moves();
  const std::lock_guard lock(own.mutex);
  // The place asked for is the frame's corner: the size may come out otherwise (a client that
  // keeps its proportions), and a resize alone keeps the corner where it was asked to be.
  const auto found = std::ranges::find_if(own.moves, [&](const OwnMove& move) {
    return move.top == top && now - move.at < own_move_span && move.target.x == geometry.x &&
           move.target.y == geometry.y;
  });
  if (found == own.moves.end()) {
    return false;
  }
  own.moves.erase(found);
  return true;
}

}  // namespace desktop::x11
