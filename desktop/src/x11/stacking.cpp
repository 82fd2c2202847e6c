#include "x11/stacking.h"

#include <algorithm>

namespace desktop::x11 {
namespace {

// The root's child that holds the window (the window itself when it is one); 0 when gone.
xcb_window_t top_of(Connection& c, xcb_window_t window) {
  for (int depth = 0; depth < 8 && window != 0; ++depth) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.xcb(), xcb_query_tree(c.xcb(), window), nullptr));
    if (!tree) return 0;
    if (tree->parent == c.root() || tree->parent == XCB_NONE) return window;
    window = tree->parent;
  }
  return 0;
}

}  // namespace

std::vector<StackedWindow> read_stacking(Connection& c, FrameClients& known, const ClientFinder& client_in) {
  std::vector<StackedWindow> out;
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.xcb(), xcb_query_tree(c.xcb(), c.root()), nullptr));
  if (!tree) return out;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const auto count = static_cast<std::size_t>(xcb_query_tree_children_length(tree.get()));
  std::vector<xcb_get_window_attributes_cookie_t> cookies(count);
  for (std::size_t i = 0; i < count; ++i) cookies[i] = xcb_get_window_attributes(c.xcb(), children[i]);

  FrameClients still;
  out.reserve(count);
  for (std::size_t k = count; k-- > 0;) {  // the server lists bottom to top
    Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c.xcb(), cookies[k], nullptr));
    if (!a || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
    StackedWindow w;
    w.top = children[k];
    w.unmanaged = a->override_redirect != 0;
    w.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
    if (w.unmanaged) {
      w.client = w.top;
    } else if (const auto found = known.find(children[k]); found != known.end()) {
      w.client = found->second;
    } else if (w.viewable) {
      w.client = client_in(children[k]);
    }
    if (!w.unmanaged && w.client != no_window) still.emplace(children[k], w.client);
    out.push_back(w);
  }
  known = std::move(still);  // frames that are gone are forgotten: their ids may come back
  return out;
}

std::vector<std::optional<Rect>> read_shown_client_rects(Connection& c, std::span<const WindowId> windows) {
  struct Pending {
    xcb_get_window_attributes_cookie_t attributes{};
    xcb_get_property_cookie_t state{};
    xcb_get_geometry_cookie_t geometry{};
    xcb_translate_coordinates_cookie_t position{};
  };
  std::vector<Pending> pending(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const xcb_window_t w = xid(windows[i]);
    if (w == 0) continue;
    pending[i].attributes = xcb_get_window_attributes(c.xcb(), w);
    pending[i].state = xcb_get_property(c.xcb(), 0, w, c.atoms().net_wm_state, XCB_ATOM_ATOM, 0, 64);
    pending[i].geometry = xcb_get_geometry(c.xcb(), w);
    pending[i].position = xcb_translate_coordinates(c.xcb(), w, c.root(), 0, 0);
  }
  std::vector<std::optional<Rect>> out(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (xid(windows[i]) == 0) continue;
    const Pending& p = pending[i];
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c.xcb(), p.attributes, nullptr));
    const Property state = take_property(c.xcb(), p.state);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c.xcb(), p.geometry, nullptr));
    Reply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(c.xcb(), p.position, nullptr));
    if (!attributes || !geometry || !position || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    const bool hidden =
        std::find(state.cards.begin(), state.cards.end(), c.atoms().net_wm_state_hidden) != state.cards.end();
    if (hidden) continue;
    out[i] = Rect{position->dst_x, position->dst_y, geometry->width, geometry->height};
  }
  return out;
}

bool stack_above(Connection& c, xcb_window_t window, xcb_window_t anchor) {
  const xcb_window_t sibling = top_of(c, anchor);
  if (sibling == 0 || sibling == window) return false;
  const std::uint32_t values[] = {sibling, XCB_STACK_MODE_ABOVE};
  const auto cookie =
      xcb_configure_window_checked(c.xcb(), window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  return c.check(cookie);
}

}  // namespace desktop::x11
