#pragma once
// What the running window manager makes of the requests of the window-manager conventions: the
// requests it lists in _NET_SUPPORTED, read once per manager (a manager that replaces another
// brings a new check window, and its list is read anew), and what it was seen to ignore.
#include <vector>

#include "x11/connection.h"

namespace desktop::x11 {

class ManagerSupport {
 public:
  // Whether the window manager running now lists this request or state in _NET_SUPPORTED. With
  // no manager that keeps the conventions, nothing is listed.
  [[nodiscard]] bool supports(Connection& c, xcb_atom_t atom);
  // The window manager running now left a minimised window minimised when asked to take its
  // hidden state away (the conventions let a manager ignore that request).
  void note_restore_ignored(Connection& c);
  [[nodiscard]] bool ignores_restore(Connection& c);
  // The window manager running now is mutter or one built on it (GNOME Shell, Cinnamon's
  // Muffin, Budgie), known by the name on its check window: it stacks every window that it does
  // not manage above all those it does, whatever the window's owner asked.
  [[nodiscard]] bool lifts_unmanaged(Connection& c);

 private:
  // Reads the list again when another window manager has taken over since the last look.
  void follow(Connection& c);

  bool m_read = false;
  xcb_window_t m_check = 0;  // the manager's check window at the last look
  std::vector<xcb_atom_t> m_supported;
  bool m_restore_ignored = false;
  bool m_lifts_unmanaged = false;
};

}  // namespace desktop::x11
