#include "x11/window_reader.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "desktop/executable.h"
#include "desktop/geometry.h"
#include "desktop/title.h"
#include "x11/client_pids.h"

namespace desktop::x11 {
namespace {

// A first read of a title asks for this many 32-bit units; a longer title is read again whole.
constexpr std::uint32_t title_units = 1024;

constexpr std::uint32_t wm_state_normal = 1;
constexpr std::uint32_t wm_state_iconic = 3;

struct Pending {
  xcb_get_geometry_cookie_t geometry{};
  xcb_translate_coordinates_cookie_t position{};
  xcb_get_property_cookie_t net_name{};
  xcb_get_property_cookie_t transient{};
  xcb_get_property_cookie_t net_state{};
  xcb_get_property_cookie_t wm_state{};
  xcb_get_property_cookie_t pid{};
  xcb_get_property_cookie_t extents{};
};

xcb_get_property_cookie_t ask(Connection& c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                              std::uint32_t units) {
  return xcb_get_property(c.xcb(), 0, window, property, type, 0, units);
}

bool has_atom(const Property& p, xcb_atom_t atom) {
  return std::find(p.cards.begin(), p.cards.end(), atom) != p.cards.end();
}

// Compound text with escape sequences goes through Xlib's converter; plain compound text is Latin-1.
std::optional<std::string> compound_title(Display* display, const std::string& bytes, xcb_atom_t type) {
  if (bytes.find('\x1b') == std::string::npos) {
    return title_from(bytes, TextEncoding::latin1);
  }
  XTextProperty text{};
  text.value = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
  text.encoding = type;
  text.format = 8;
  text.nitems = bytes.size();
  char** list = nullptr;
  int count = 0;
  std::optional<std::string> title;
  if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list != nullptr) {
    if (count > 0 && list[0] != nullptr) {
      title = title_from(list[0], TextEncoding::utf8);
    }
    XFreeStringList(list);
  }
  return title;
}

std::optional<std::string> title_of(Connection& c, const Property& net_name, const Property& name) {
  if (net_name.present() && net_name.format == 8) {
    if (auto title = title_from(net_name.bytes, TextEncoding::utf8)) {
      return title;
    }
  }
  if (!name.present() || name.format != 8) {
    return std::nullopt;
  }
  if (name.type == c.atoms().utf8_string) {
    return title_from(name.bytes, TextEncoding::utf8);
  }
  if (name.type == c.atoms().compound_text) {
    return compound_title(c.display(), name.bytes, name.type);
  }
  return title_from(name.bytes, TextEncoding::latin1);
}

// The WM_CLASS instance name: the first of its two texts.
std::string class_instance(const Property& p) {
  if (!p.present() || p.format != 8) {
    return {};
  }
  return p.bytes.substr(0, p.bytes.find('\0'));
}

// Waits once for the answer to everything sent so far, so that the answers are then taken from
// memory one by one instead of each waiting on the socket.
void await_all(Connection& c) {
  Reply<xcb_get_input_focus_reply_t> fence(xcb_get_input_focus_reply(c.xcb(), xcb_get_input_focus(c.xcb()), nullptr));
}

}  // namespace

namespace {

// The managed windows of a window manager that keeps the client list but not yet the stacked one
// (xfwm4 writes it at its first restack), front to back as the server stacks their frames.
std::vector<xcb_window_t> clients_as_stacked(Connection& c, const std::vector<std::uint32_t>& clients) {
  xcb_connection_t* x = c.xcb();
  Reply<xcb_query_tree_reply_t> root_tree(xcb_query_tree_reply(x, xcb_query_tree(x, c.root()), nullptr));
  if (!root_tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(root_tree.get());
  const std::vector<xcb_window_t> tops(children, children + xcb_query_tree_children_length(root_tree.get()));
  // Up from each client to its child of the root, a level at a time for all of them at once.
  std::vector<xcb_window_t> up(clients.begin(), clients.end());
  for (int depth = 0; depth < 4; ++depth) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(up.size());
    for (const xcb_window_t w : up) cookies.push_back(xcb_query_tree(x, w));
    bool climbed = false;
    for (std::size_t i = 0; i < up.size(); ++i) {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, cookies[i], nullptr));
      if (tree && tree->parent != c.root() && tree->parent != XCB_NONE && up[i] != 0) {
        up[i] = tree->parent;
        climbed = true;
      } else if (!tree) {
        up[i] = 0;
      }
    }
    if (!climbed) break;
  }
  std::vector<std::pair<std::ptrdiff_t, xcb_window_t>> placed;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    const auto at = std::ranges::find(tops, up[i]);
    if (up[i] != 0 && at != tops.end()) placed.emplace_back(at - tops.begin(), clients[i]);
  }
  std::ranges::sort(placed, std::greater<>());
  std::vector<xcb_window_t> windows;
  windows.reserve(placed.size());
  for (const auto& [position, client] : placed) windows.push_back(client);
  return windows;
}

}  // namespace

std::vector<xcb_window_t> stacking_front_to_back(Connection& c, bool* managed) {
  const auto stacked_cookie = ask(c, c.root(), c.atoms().net_client_list_stacking, XCB_ATOM_WINDOW, 1u << 16);
  const auto clients_cookie = ask(c, c.root(), c.atoms().net_client_list, XCB_ATOM_WINDOW, 1u << 16);
  const Property list = take_property(c.xcb(), stacked_cookie);
  const Property clients = take_property(c.xcb(), clients_cookie);
  std::vector<xcb_window_t> windows;
  if (managed != nullptr) {
    *managed = list.present() || clients.present();
  }
  if (list.present()) {
    windows.assign(list.cards.rbegin(), list.cards.rend());
    return windows;
  }
  if (clients.present()) {
    return clients_as_stacked(c, clients.cards);
  }
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.xcb(), xcb_query_tree(c.xcb(), c.root()), nullptr));
  if (!tree) {
    return windows;
  }
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  std::vector<xcb_get_window_attributes_cookie_t> cookies;
  for (int i = count - 1; i >= 0; --i) {
    cookies.push_back(xcb_get_window_attributes(c.xcb(), children[i]));
  }
  for (int i = count - 1, k = 0; i >= 0; --i, ++k) {
    Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c.xcb(), cookies[k], nullptr));
    if (a && a->override_redirect == 0 && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
      windows.push_back(children[i]);
    }
  }
  return windows;
}

std::vector<std::optional<WindowInfo>> read_windows(Connection& c, std::span<const xcb_window_t> windows, Facts facts,
                                                    bool managed) {
  const Atoms& atoms = c.atoms();
  if (has(facts, Facts::frame)) {
    facts = facts | Facts::state;
  }
  // First round: what nearly every window answers. The server's time per request is what a
  // listing costs, so anything that most windows do not need waits for the second round.
  std::vector<Pending> pending(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const xcb_window_t w = windows[i];
    Pending& p = pending[i];
    if (has(facts, Facts::title)) {
      p.net_name = ask(c, w, atoms.net_wm_name, XCB_ATOM_ANY, title_units);
    }
    if (has(facts, Facts::owner)) {
      p.transient = ask(c, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
    }
    if (has(facts, Facts::state)) {
      p.net_state = ask(c, w, atoms.net_wm_state, XCB_ATOM_ATOM, 64);
      if (!managed) {
        p.wm_state = ask(c, w, atoms.wm_state, atoms.wm_state, 2);
      }
    }
    if (has(facts, Facts::frame)) {
      p.geometry = xcb_get_geometry(c.xcb(), w);
      p.position = xcb_translate_coordinates(c.xcb(), w, c.root(), 0, 0);
      p.extents = ask(c, w, atoms.net_frame_extents, XCB_ATOM_CARDINAL, 4);
    }
    if (has(facts, Facts::process)) {
      p.pid = ask(c, w, atoms.net_wm_pid, XCB_ATOM_CARDINAL, 1);
    }
  }
  // The server's word on each window's process; its answer comes after all the others, so it also
  // stands for the wait for them.
  std::vector<std::optional<std::int32_t>> client_pids_read;
  if (has(facts, Facts::process) && c.client_ids()) {
    client_pids_read = client_pids(c, windows);
  } else {
    await_all(c);
  }

  std::vector<std::optional<WindowInfo>> out(windows.size());
  std::vector<std::size_t> untitled;                          // no usable _NET_WM_NAME in the first read
  std::vector<std::size_t> stateless;                         // no WM_STATE: the map state decides visibility
  std::vector<std::size_t> classless;                         // no executable: the class name stands in
  std::unordered_map<std::int32_t, std::string> executables;  // one /proc read per process
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const Pending& p = pending[i];
    WindowInfo info;
    info.id = windows[i];
    bool gone = false;
    if (has(facts, Facts::title)) {
      const Property net_name = take_property(c.xcb(), p.net_name);
      gone = gone || net_name.gone;
      if (net_name.format == 8 && !net_name.truncated) {
        info.title = title_from(net_name.bytes, TextEncoding::utf8);
      }
      if (!info.title) {
        untitled.push_back(i);
      }
    }
    if (has(facts, Facts::owner)) {
      const Property transient = take_property(c.xcb(), p.transient);
      gone = gone || transient.gone;
      if (!transient.cards.empty() && transient.cards[0] != c.root()) {
        info.owner = transient.cards[0];
      }
    }
    if (has(facts, Facts::state)) {
      const Property net_state = take_property(c.xcb(), p.net_state);
      const Property wm_state = managed ? Property{} : take_property(c.xcb(), p.wm_state);
      gone = gone || net_state.gone || wm_state.gone;
      const std::uint32_t icccm = wm_state.cards.empty() ? 0 : wm_state.cards[0];
      info.minimised = has_atom(net_state, atoms.net_wm_state_hidden) || icccm == wm_state_iconic;
      info.visible = managed || icccm == wm_state_normal || icccm == wm_state_iconic;
      if (!info.visible) {
        stateless.push_back(i);
      }
      info.maximised = has_atom(net_state, atoms.net_wm_state_maximized_vert) ||
                       has_atom(net_state, atoms.net_wm_state_maximized_horz) ||
                       has_atom(net_state, atoms.net_wm_state_fullscreen);
      info.topmost = has_atom(net_state, atoms.net_wm_state_above);
    }
    if (has(facts, Facts::frame)) {
      Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c.xcb(), p.geometry, nullptr));
      Reply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(c.xcb(), p.position, nullptr));
      const Property extents = take_property(c.xcb(), p.extents);
      gone = gone || !geometry || !position || extents.gone;
      if (geometry && position) {
        const std::int32_t border = geometry->border_width;
        const Rect client{position->dst_x - border, position->dst_y - border, geometry->width + 2 * border,
                          geometry->height + 2 * border};
        // A minimised window keeps its frame's geometry, unmapped: the place it comes back to.
        info.normal = frame_around(client, insets_of(extents));
        info.frame = info.minimised ? minimised_frame : info.normal;
      }
    }
    if (has(facts, Facts::process)) {
      const Property pid = take_property(c.xcb(), p.pid);
      gone = gone || pid.gone;
      if (!client_pids_read.empty() && client_pids_read[i]) {
        info.process = *client_pids_read[i];
      } else if (!pid.cards.empty() && pid.cards[0] > 0 && pid.cards[0] <= 0x7fffffffu) {
        info.process = static_cast<std::int32_t>(pid.cards[0]);
      }
      if (info.process > 0) {
        auto [it, fresh] = executables.try_emplace(info.process);
        if (fresh) {
          if (const auto image = read_process_image(info.process)) {
            it->second = executable_of(*image);
          }
        }
        info.executable = it->second;
      }
      if (info.executable.empty()) {
        classless.push_back(i);
      }
    }
    if (!gone) {
      out[i] = std::move(info);
    }
  }
  const auto live = [&](std::vector<std::size_t>& list) {
    std::erase_if(list, [&](std::size_t i) { return !out[i].has_value(); });
  };
  live(untitled);
  live(stateless);
  live(classless);
  if (untitled.empty() && stateless.empty() && classless.empty()) {
    return out;
  }

  // Second round: long titles and windows without _NET_WM_NAME, windows without WM_STATE (no
  // window manager), and the class name where the executable is unknown (no _NET_WM_PID,
  // another user's process, a Wine loader without arguments).
  std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> title_cookies;
  title_cookies.reserve(untitled.size());
  for (const std::size_t i : untitled) {
    title_cookies.emplace_back(ask(c, windows[i], atoms.net_wm_name, XCB_ATOM_ANY, 1u << 20),
                               ask(c, windows[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 1u << 20));
  }
  std::vector<xcb_get_window_attributes_cookie_t> attribute_cookies;
  attribute_cookies.reserve(stateless.size());
  for (const std::size_t i : stateless) {
    attribute_cookies.push_back(xcb_get_window_attributes(c.xcb(), windows[i]));
  }
  std::vector<xcb_get_property_cookie_t> class_cookies;
  class_cookies.reserve(classless.size());
  for (const std::size_t i : classless) {
    class_cookies.push_back(ask(c, windows[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256));
  }
  await_all(c);
  for (std::size_t k = 0; k < untitled.size(); ++k) {
    const Property net_name = take_property(c.xcb(), title_cookies[k].first);
    const Property name = take_property(c.xcb(), title_cookies[k].second);
    out[untitled[k]]->title = title_of(c, net_name, name);
  }
  for (std::size_t k = 0; k < stateless.size(); ++k) {
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c.xcb(), attribute_cookies[k], nullptr));
    out[stateless[k]]->visible = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  }
  for (std::size_t k = 0; k < classless.size(); ++k) {
    const Property wm_class = take_property(c.xcb(), class_cookies[k]);
    out[classless[k]]->executable = class_instance(wm_class);
  }
  return out;
}

Insets insets_of(const Property& extents) {
  if (extents.cards.size() != 4) {
    return {};
  }
  return Insets{static_cast<std::int32_t>(extents.cards[0]), static_cast<std::int32_t>(extents.cards[1]),
                static_cast<std::int32_t>(extents.cards[2]), static_cast<std::int32_t>(extents.cards[3])};
}

std::optional<Rect> read_client_area(Connection& c, xcb_window_t window) {
  const auto geometry_cookie = xcb_get_geometry(c.xcb(), window);
  const auto position_cookie = xcb_translate_coordinates(c.xcb(), window, c.root(), 0, 0);
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c.xcb(), geometry_cookie, nullptr));
  Reply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(c.xcb(), position_cookie, nullptr));
  if (!geometry || !position) {
    return std::nullopt;
  }
  return Rect{position->dst_x, position->dst_y, geometry->width, geometry->height};
}

}  // namespace desktop::x11
