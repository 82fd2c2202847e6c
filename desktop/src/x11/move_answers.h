#pragma once
// The window manager's answers to the moves the program asks for. A followed window's move is
// seen once both its client window and its top-level window (the window manager's frame) have
// reported a new configuration: the window manager changes the two in either order (the client
// first when it grows, the frame first when it shrinks), so a window read after both shows
// where it stands.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <map>
#include <vector>

#include "x11/connection.h"

namespace desktop::x11 {

// The child of the root window that holds `window` (itself when it is one); 0 when gone.
[[nodiscard]] xcb_window_t top_level_of(Connection& c, xcb_window_t window);

class MoveAnswers {
 public:
  // Waits for the answer to a move of `client`, which `top` holds. The caller selects the
  // structure events of the client and the root's substructure events before asking for the move.
  void follow(xcb_window_t client, xcb_window_t top);
  void forget(xcb_window_t client);
  // Takes the configurations (and destructions) of followed windows from an event.
  void on_event(const XEvent& event, xcb_window_t root);

  [[nodiscard]] bool following(xcb_window_t client) const { return m_answers.contains(client); }
  [[nodiscard]] bool empty() const { return m_answers.empty(); }
  // Whether the move of `client` has been answered (also when it is not followed).
  [[nodiscard]] bool seen(xcb_window_t client) const;
  [[nodiscard]] bool all_seen() const;
  // The followed clients.
  [[nodiscard]] std::vector<xcb_window_t> clients() const;

 private:
  struct Answer {
    xcb_window_t top = 0;
    bool client_seen = false;
    bool top_seen = false;
  };
  std::map<xcb_window_t, Answer> m_answers;  // by client
};

}  // namespace desktop::x11
