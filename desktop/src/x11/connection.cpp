#include "x11/connection.h"

#include <X11/Xlib-xcb.h>

#include <array>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "base/log.h"
#include "x11/client_pids.h"

namespace desktop::x11 {
namespace {

// Xlib has one error handler for the whole process. Ours answers errors of our own connections
// (a window that vanished between two calls is normal: the call that met it answers "gone") and
// hands every other display's errors to the handler that was there before (GDK's, for instance).
std::mutex g_handler_mutex;
// A multiset: a closed display's address may be handed to a new one before the old is forgotten.
std::multiset<Display*> g_displays;
XErrorHandler g_previous = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
  XErrorHandler previous = nullptr;
  {
    std::lock_guard lock(g_handler_mutex);
    if (g_displays.contains(display)) {
      return 0;
    }
    previous = g_previous;
  }
  return previous != nullptr ? previous(display, event) : 0;
}

void install_handler(Display* display) {
  static std::once_flag once;
  std::call_once(once, [] {
    const XErrorHandler previous = XSetErrorHandler(on_x_error);
    std::lock_guard lock(g_handler_mutex);
    g_previous = previous;
  });
  std::lock_guard lock(g_handler_mutex);
  g_displays.insert(display);
}

void forget_handler(Display* display) {
  std::lock_guard lock(g_handler_mutex);
  const auto it = g_displays.find(display);
  if (it != g_displays.end()) {
    g_displays.erase(it);
  }
}

constexpr std::array atom_names{
    "UTF8_STRING",
    "COMPOUND_TEXT",
    "WM_STATE",
    "WM_CHANGE_STATE",
    "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_DEMANDS_ATTENTION",
    "_NET_WM_STRUT",
    "_NET_WM_STRUT_PARTIAL",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_RESTACK_WINDOW",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
};

}  // namespace

selvanite::Result<std::unique_ptr<Connection>> Connection::open(const std::string& display) {
  Display* dpy = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (dpy == nullptr) {
    const char* name = display.empty() ? std::getenv("DISPLAY") : display.c_str();
    return selvanite::fail("cannot open the X display " + std::string(name != nullptr ? name : "(DISPLAY not set)"));
  }
  install_handler(dpy);
  std::unique_ptr<Connection> c(new Connection());
  c->m_display = dpy;
  c->m_xcb = XGetXCBConnection(dpy);
  c->m_root = static_cast<xcb_window_t>(DefaultRootWindow(dpy));
  const int screen_number = DefaultScreen(dpy);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c->m_xcb));
  for (int i = 0; i < screen_number && it.rem > 0; ++i) {
    xcb_screen_next(&it);
  }
  c->m_screen = it.data;
  c->m_client_ids = has_client_ids(dpy);

  std::array<xcb_intern_atom_cookie_t, atom_names.size()> cookies{};
  for (std::size_t i = 0; i < atom_names.size(); ++i) {
    cookies[i] = xcb_intern_atom(c->m_xcb, 0, static_cast<std::uint16_t>(std::strlen(atom_names[i])), atom_names[i]);
  }
  std::array<xcb_atom_t, atom_names.size()> atoms{};
  for (std::size_t i = 0; i < atom_names.size(); ++i) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c->m_xcb, cookies[i], nullptr));
    if (!reply) {
      return selvanite::fail("the X server did not answer the atom " + std::string(atom_names[i]));
    }
    atoms[i] = reply->atom;
  }
  Atoms& a = c->m_atoms;
  std::size_t i = 0;
  for (xcb_atom_t* slot : {&a.utf8_string,
                           &a.compound_text,
                           &a.wm_state,
                           &a.wm_change_state,
                           &a.net_client_list,
                           &a.net_client_list_stacking,
                           &a.net_active_window,
                           &a.net_wm_name,
                           &a.net_wm_pid,
                           &a.net_frame_extents,
                           &a.net_wm_state,
                           &a.net_wm_state_hidden,
                           &a.net_wm_state_maximized_vert,
                           &a.net_wm_state_maximized_horz,
                           &a.net_wm_state_fullscreen,
                           &a.net_wm_state_above,
                           &a.net_wm_state_demands_attention,
                           &a.net_wm_strut,
                           &a.net_wm_strut_partial,
                           &a.net_moveresize_window,
                           &a.net_restack_window,
                           &a.net_supported,
                           &a.net_supporting_wm_check}) {
    *slot = atoms[i++];
  }
  return c;
}

Connection::~Connection() {
  if (m_display != nullptr) {
    XCloseDisplay(m_display);
    forget_handler(m_display);
  }
}

void Connection::send_root_message(xcb_window_t window, xcb_atom_t type, std::span<const std::uint32_t> data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  for (std::size_t i = 0; i < data.size() && i < 5; ++i) {
    event.data.data32[i] = data[i];
  }
  xcb_send_event(m_xcb, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(m_xcb);
}

bool Connection::check(xcb_void_cookie_t cookie) {
  Reply<xcb_generic_error_t> error(xcb_request_check(m_xcb, cookie));
  return !error;
}

Property take_property(xcb_connection_t* xcb, xcb_get_property_cookie_t cookie) {
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb, cookie, nullptr));
  Property p;
  if (!reply) {
    p.gone = true;
    return p;
  }
  if (reply->type == XCB_NONE) {
    return p;
  }
  p.type = reply->type;
  p.format = reply->format;
  p.truncated = reply->bytes_after > 0;
  const int length = xcb_get_property_value_length(reply.get());
  if (length <= 0) {
    return p;
  }
  const void* value = xcb_get_property_value(reply.get());
  if (p.format == 32) {
    p.cards.resize(static_cast<std::size_t>(length) / 4);
    std::memcpy(p.cards.data(), value, p.cards.size() * 4);
  } else {
    p.bytes.assign(static_cast<const char*>(value), static_cast<std::size_t>(length));
  }
  return p;
}

}  // namespace desktop::x11
