#pragma once
// One connection to the X server: Xlib for the display and the extensions, XCB on the same
// connection for requests that we send in batches. Owned by one thread.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace desktop::x11 {

// The atoms this layer reads and sends, interned once per connection.
struct Atoms {
  xcb_atom_t utf8_string = 0;
  xcb_atom_t compound_text = 0;
  xcb_atom_t wm_state = 0;
  xcb_atom_t wm_change_state = 0;
  xcb_atom_t net_client_list = 0;
  xcb_atom_t net_client_list_stacking = 0;
  xcb_atom_t net_active_window = 0;
  xcb_atom_t net_wm_name = 0;
  xcb_atom_t net_wm_pid = 0;
  xcb_atom_t net_frame_extents = 0;
  xcb_atom_t net_wm_state = 0;
  xcb_atom_t net_wm_state_hidden = 0;
  xcb_atom_t net_wm_state_maximized_vert = 0;
  xcb_atom_t net_wm_state_maximized_horz = 0;
  xcb_atom_t net_wm_state_fullscreen = 0;
  xcb_atom_t net_wm_state_above = 0;
  xcb_atom_t net_wm_state_demands_attention = 0;
  xcb_atom_t net_wm_strut = 0;
  xcb_atom_t net_wm_strut_partial = 0;
  xcb_atom_t net_moveresize_window = 0;
  xcb_atom_t net_restack_window = 0;
  xcb_atom_t net_supported = 0;
  xcb_atom_t net_supporting_wm_check = 0;
};

// An XCB reply, freed with free() as XCB wants.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The X window a desktop window id names; 0 (no window) for an id no X window can have.
[[nodiscard]] inline xcb_window_t xid(std::uint64_t window) {
  return window > 0xFFFFFFFFu ? 0 : static_cast<xcb_window_t>(window);
}

class Connection {
 public:
  // Opens the display (empty: $DISPLAY) and installs the error handler.
  [[nodiscard]] static selvanite::Result<std::unique_ptr<Connection>> open(const std::string& display);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  [[nodiscard]] Display* display() const { return m_display; }
  [[nodiscard]] xcb_connection_t* xcb() const { return m_xcb; }
  [[nodiscard]] xcb_window_t root() const { return m_root; }
  [[nodiscard]] const Atoms& atoms() const { return m_atoms; }
  [[nodiscard]] const xcb_screen_t& screen() const { return *m_screen; }
  // Whether the server tells which process made a window (see client_pids.h).
  [[nodiscard]] bool client_ids() const { return m_client_ids; }

  // Sends a client message to the root window as EWMH wants (substructure redirect and notify).
  void send_root_message(xcb_window_t window, xcb_atom_t type, std::span<const std::uint32_t> data);
  // Whether the server has answered everything sent so far without an error for this request.
  [[nodiscard]] bool check(xcb_void_cookie_t cookie);

 private:
  Connection() = default;

  Display* m_display = nullptr;
  xcb_connection_t* m_xcb = nullptr;
  xcb_window_t m_root = 0;
  const xcb_screen_t* m_screen = nullptr;
  Atoms m_atoms;
  bool m_client_ids = false;
};

// A property as read: its type and value; empty when absent or the window is gone.
struct Property {
  xcb_atom_t type = 0;
  std::uint8_t format = 0;
  std::string bytes;                 // the value of an 8- or 16-bit property
  std::vector<std::uint32_t> cards;  // the values of a 32-bit property
  bool truncated = false;            // more was there than asked for
  bool gone = false;                 // the server refused: the window does not exist (any more)

  [[nodiscard]] bool present() const { return type != 0; }
};

[[nodiscard]] Property take_property(xcb_connection_t* xcb, xcb_get_property_cookie_t cookie);

}  // namespace desktop::x11
