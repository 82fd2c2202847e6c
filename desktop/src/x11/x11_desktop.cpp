#include "x11/x11_desktop.h"

#include <poll.h>

#include <algorithm>
#include <array>

#include "desktop/geometry.h"
#include "desktop/x11.h"
#include "x11/monitors.h"
#include "x11/pixels.h"
#include "x11/window_reader.h"

namespace desktop {

selvanite::Result<std::unique_ptr<Desktop>> connect_x11(const std::string& display) {
  auto connection = x11::Connection::open(display);
  if (!connection) {
    return std::unexpected(connection.error());
  }
  return std::make_unique<x11::X11Desktop>(std::move(*connection));
}

namespace x11 {
namespace {

// EWMH: requests from a pager or tool speak for the user and are not subject to focus stealing
// prevention.
constexpr std::uint32_t source_pager = 2;
constexpr std::uint32_t state_remove = 0;
constexpr std::uint32_t restack_above = 0;
constexpr std::uint32_t restack_below = 1;
constexpr std::uint32_t gravity_north_west = 1;
constexpr std::uint32_t move_resize_all = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);
constexpr std::uint32_t urgency_hint = 1u << 8;

// A move or resize of the player's has the pointer on the window, or on its edge (or a little
// beyond it, while the window catches up) when resizing.
constexpr std::int32_t pointer_slack = 32;

// How long a request waits for the window manager to restore a window or hand over the focus.
constexpr std::chrono::milliseconds restore_wait{500};
constexpr std::chrono::milliseconds focus_wait{500};

xcb_window_t xid(WindowId window) {
  return window > 0xFFFFFFFFu ? 0 : static_cast<xcb_window_t>(window);
}

}  // namespace

X11Desktop::X11Desktop(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)), m_c(*m_connection) {}

std::optional<WindowInfo> X11Desktop::read_one(WindowId window, Facts facts) {
  const xcb_window_t w = xid(window);
  if (w == 0) {
    return std::nullopt;
  }
  return read_windows(m_c, std::span(&w, 1), facts).front();
}

// --- Queries ---

std::vector<WindowInfo> X11Desktop::windows(Facts facts) {
  bool managed = false;
  const std::vector<xcb_window_t> ids = stacking_front_to_back(m_c, &managed);
  std::vector<WindowInfo> out;
  out.reserve(ids.size());
  for (auto& info : read_windows(m_c, ids, facts, managed)) {
    if (info) {
      out.push_back(std::move(*info));
    }
  }
  return out;
}

std::vector<std::optional<WindowInfo>> X11Desktop::facts_of(std::span<const WindowId> windows, Facts facts) {
  // Ids beyond 32 bits are no X windows: they answer none without a request.
  std::vector<xcb_window_t> ids;
  for (const WindowId window : windows) {
    if (xid(window) != 0) {
      ids.push_back(xid(window));
    }
  }
  std::vector<std::optional<WindowInfo>> read = read_windows(m_c, ids, facts);
  std::vector<std::optional<WindowInfo>> out;
  out.reserve(windows.size());
  std::size_t next = 0;
  for (const WindowId window : windows) {
    out.push_back(xid(window) != 0 ? std::move(read[next++]) : std::nullopt);
  }
  return out;
}

std::optional<WindowInfo> X11Desktop::window(WindowId window) {
  return read_one(window, Facts::all);
}

bool X11Desktop::exists(WindowId window) {
  const xcb_window_t w = xid(window);
  if (w == 0) {
    return false;
  }
  Reply<xcb_get_window_attributes_reply_t> reply(
      xcb_get_window_attributes_reply(m_c.xcb(), xcb_get_window_attributes(m_c.xcb(), w), nullptr));
  return reply != nullptr;
}

std::optional<std::string> X11Desktop::title(WindowId window) {
  auto info = read_one(window, Facts::title);
  return info ? info->title : std::nullopt;
}

WindowId X11Desktop::owner(WindowId window) {
  const auto info = read_one(window, Facts::owner);
  return info ? info->owner : no_window;
}

std::string X11Desktop::executable(WindowId window) {
  auto info = read_one(window, Facts::process);
  return info ? info->executable : std::string();
}

std::optional<Rect> X11Desktop::frame(WindowId window) {
  const auto info = read_one(window, Facts::frame);
  return info ? std::optional<Rect>(info->frame) : std::nullopt;
}

std::optional<Rect> X11Desktop::client_rect(WindowId window) {
  const auto info = read_one(window, Facts::state);
  if (!info || info->minimised) {
    return std::nullopt;
  }
  return read_client_area(m_c, xid(window));
}

WindowId X11Desktop::window_at(Point point) {
  xcb_connection_t* x = m_c.xcb();
  const auto px = static_cast<std::int16_t>(std::clamp(point.x, -32768, 32767));
  const auto py = static_cast<std::int16_t>(std::clamp(point.y, -32768, 32767));
  Reply<xcb_translate_coordinates_reply_t> hit(
      xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, m_c.root(), m_c.root(), px, py), nullptr));
  if (!hit || hit->child == XCB_NONE) {
    return no_window;
  }
  const xcb_window_t top = hit->child;
  const auto has_wm_state = [&](xcb_window_t w) {
    const Property p = take_property(x, xcb_get_property(x, 0, w, m_c.atoms().wm_state, m_c.atoms().wm_state, 0, 0));
    return p.present();
  };
  // Down along the point first: the client itself, or a frame's child under the point.
  xcb_window_t w = top;
  for (int depth = 0; depth < 8 && w != XCB_NONE; ++depth) {
    if (has_wm_state(w)) {
      return w;
    }
    Reply<xcb_translate_coordinates_reply_t> next(
        xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, m_c.root(), w, px, py), nullptr));
    w = next ? next->child : XCB_NONE;
  }
  // The point is on the decorations: the client is elsewhere in the frame.
  if (const WindowId client = client_in(top); client != no_window) {
    return client;
  }
  // An unmanaged window (a pop-up or an overlay): itself.
  return top;
}

WindowId X11Desktop::foreground() {
  const Property active = take_property(
      m_c.xcb(), xcb_get_property(m_c.xcb(), 0, m_c.root(), m_c.atoms().net_active_window, XCB_ATOM_WINDOW, 0, 1));
  return active.cards.empty() ? no_window : active.cards[0];
}

std::vector<Monitor> X11Desktop::monitors() {
  return read_monitors(m_c);
}

std::optional<PointerState> X11Desktop::pointer() {
  Reply<xcb_query_pointer_reply_t> reply(
      xcb_query_pointer_reply(m_c.xcb(), xcb_query_pointer(m_c.xcb(), m_c.root()), nullptr));
  if (!reply || reply->same_screen == 0) {
    return std::nullopt;
  }
  const std::uint16_t mask = reply->mask;
  PointerState state;
  state.at = Point{reply->root_x, reply->root_y};
  state.left = (mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0;
  state.middle = (mask & XCB_KEY_BUT_MASK_BUTTON_2) != 0;
  state.right = (mask & XCB_KEY_BUT_MASK_BUTTON_3) != 0;
  state.shift = (mask & XCB_KEY_BUT_MASK_SHIFT) != 0;
  state.ctrl = (mask & XCB_KEY_BUT_MASK_CONTROL) != 0;
  state.alt = (mask & XCB_KEY_BUT_MASK_MOD_1) != 0;
  state.super = (mask & XCB_KEY_BUT_MASK_MOD_4) != 0;
  return state;
}

selvanite::Result<Pixels> X11Desktop::read_pixels(Rect area) {
  return read_screen_pixels(m_c, area);
}

// --- Requests ---

bool X11Desktop::move_resize(WindowId window, Rect target) {
  const xcb_window_t w = xid(window);
  auto info = read_one(window, Facts::state);
  if (!info) {
    return false;
  }
  if (!info->maximised && !info->minimised) {
    send_move_resize(w, target, read_extents(w));
    return exists(window);
  }
  const Atoms& atoms = m_c.atoms();
  if (info->maximised) {
    const std::array<std::uint32_t, 4> unmaximise{state_remove, atoms.net_wm_state_maximized_vert,
                                                  atoms.net_wm_state_maximized_horz, source_pager};
    const std::array<std::uint32_t, 4> windowed{state_remove, atoms.net_wm_state_fullscreen, 0, source_pager};
    m_c.send_root_message(w, atoms.net_wm_state, unmaximise);
    m_c.send_root_message(w, atoms.net_wm_state, windowed);
  }
  if (info->minimised) {
    // Taking the hidden state away restores the window where it was, without activating it.
    const std::array<std::uint32_t, 4> shown{state_remove, atoms.net_wm_state_hidden, 0, source_pager};
    m_c.send_root_message(w, atoms.net_wm_state, shown);
  }
  await(w, restore_wait, [&] {
    info = read_one(window, Facts::state);
    return !info || (!info->maximised && !info->minimised);
  });
  if (!info) {
    return false;
  }
  // A restore changes the decorations a moment after the state, so a size computed with the old
  // frame extents comes out wrong: ask again whenever the extents change before the frame fits.
  for (int round = 0; round < 3; ++round) {
    const Insets decorations = read_extents(w);
    send_move_resize(w, target, decorations);
    std::optional<Rect> now;
    await(w, restore_wait, [&] {
      now = frame(window);
      return !now || *now == target || read_extents(w) != decorations;
    });
    if (!now) {
      return false;
    }
    if (*now == target) {
      break;
    }
  }
  return exists(window);
}

Insets X11Desktop::read_extents(xcb_window_t w) {
  const Property extents = take_property(
      m_c.xcb(), xcb_get_property(m_c.xcb(), 0, w, m_c.atoms().net_frame_extents, XCB_ATOM_CARDINAL, 0, 4));
  return insets_of(extents);
}

void X11Desktop::send_move_resize(xcb_window_t w, Rect target, Insets decorations) {
  const Rect client = client_inside(target, decorations);
  // North-west gravity: x and y place the frame's outer corner; width and height are the client's.
  const std::array<std::uint32_t, 5> data{gravity_north_west | move_resize_all | (source_pager << 12),
                                          static_cast<std::uint32_t>(target.x), static_cast<std::uint32_t>(target.y),
                                          static_cast<std::uint32_t>(std::max(1, client.width)),
                                          static_cast<std::uint32_t>(std::max(1, client.height))};
  m_c.send_root_message(w, m_c.atoms().net_moveresize_window, data);
}

bool X11Desktop::raise_no_focus(WindowId window) {
  if (!exists(window)) {
    return false;
  }
  const std::array<std::uint32_t, 3> data{source_pager, XCB_NONE, restack_above};
  m_c.send_root_message(xid(window), m_c.atoms().net_restack_window, data);
  return true;
}

bool X11Desktop::insert_after(WindowId window, WindowId after) {
  if (window == after || !exists(window) || !exists(after)) {
    return false;
  }
  const std::array<std::uint32_t, 3> data{source_pager, xid(after), restack_below};
  m_c.send_root_message(xid(window), m_c.atoms().net_restack_window, data);
  return true;
}

bool X11Desktop::focus(WindowId window) {
  if (!exists(window)) {
    return false;
  }
  const WindowId current = foreground();
  if (current == window) {
    return true;
  }
  const std::array<std::uint32_t, 3> data{source_pager, XCB_CURRENT_TIME, xid(current)};
  m_c.send_root_message(xid(window), m_c.atoms().net_active_window, data);
  return await(m_c.root(), focus_wait, [&] { return foreground() == window; });
}

bool X11Desktop::set_owner(WindowId window, WindowId owner) {
  const xcb_window_t w = xid(window);
  if (w == 0 || window == owner) {
    return false;
  }
  xcb_void_cookie_t cookie;
  if (owner == no_window) {
    cookie = xcb_delete_property_checked(m_c.xcb(), w, XCB_ATOM_WM_TRANSIENT_FOR);
  } else {
    const xcb_window_t o = xid(owner);
    cookie = xcb_change_property_checked(m_c.xcb(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR,
                                         XCB_ATOM_WINDOW, 32, 1, &o);
  }
  return m_c.check(cookie);
}

// --- Events ---

void X11Desktop::select_properties(xcb_window_t window, bool on) {
  std::uint32_t mask = on ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
  if (window == m_c.root() && has(m_watch, Watch::move_size)) {
    mask |= XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  }
  xcb_change_window_attributes(m_c.xcb(), window, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(m_c.xcb());
}

std::map<xcb_window_t, Rect> X11Desktop::read_tops() {
  std::map<xcb_window_t, Rect> tops;
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c.xcb(), xcb_query_tree(m_c.xcb(), m_c.root()), nullptr));
  if (!tree) {
    return tops;
  }
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  std::vector<xcb_get_geometry_cookie_t> cookies;
  for (int i = 0; i < count; ++i) {
    cookies.push_back(xcb_get_geometry(m_c.xcb(), children[i]));
  }
  for (int i = 0; i < count; ++i) {
    Reply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(m_c.xcb(), cookies[static_cast<std::size_t>(i)], nullptr));
    if (g) {
      tops.emplace(children[i], Rect{g->x, g->y, g->width, g->height});
    }
  }
  return tops;
}

WindowId X11Desktop::client_in(xcb_window_t top) {
  xcb_connection_t* x = m_c.xcb();
  std::vector<xcb_window_t> level{top};
  for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
    std::vector<xcb_get_property_cookie_t> states;
    std::vector<xcb_query_tree_cookie_t> trees;
    for (const xcb_window_t w : level) {
      states.push_back(xcb_get_property(x, 0, w, m_c.atoms().wm_state, m_c.atoms().wm_state, 0, 0));
      trees.push_back(xcb_query_tree(x, w));
    }
    std::vector<xcb_window_t> next;
    WindowId found = no_window;
    for (std::size_t i = 0; i < level.size(); ++i) {
      if (take_property(x, states[i]).present() && found == no_window) {
        found = level[i];
      }
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, trees[i], nullptr));
      if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
      }
    }
    if (found != no_window) {
      return found;
    }
    level = std::move(next);
  }
  return no_window;
}

void X11Desktop::on_configured(xcb_window_t top, Rect geometry) {
  const auto before = m_moves.configured(top, geometry);
  if (!before) {
    return;
  }
  // Windows that move by themselves, or that another program moves, while the player holds the
  // button somewhere else are no move of the player's. The pointer and the window are compared
  // as they are now: the event may be a few motions old.
  const WindowId client = client_in(top);
  if (client == no_window) {
    return;
  }
  const auto top_geometry = [&]() -> std::optional<Rect> {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c.xcb(), xcb_get_geometry(m_c.xcb(), top), nullptr));
    return g ? std::optional<Rect>(Rect{g->x, g->y, g->width, g->height}) : std::nullopt;
  };
  // The frame and its top-level window read at one moment: while the window keeps changing, the
  // two reads agree only when the top-level window did not change between them.
  std::optional<Rect> top_now = top_geometry();
  std::optional<Rect> now;
  for (int attempt = 0; attempt < 4 && top_now; ++attempt) {
    now = frame(client);
    const auto again = top_geometry();
    const bool steady = again == top_now;
    top_now = again;
    if (steady) {
      break;
    }
  }
  const auto at = pointer();
  if (!at || !now || !top_now) {
    return;
  }
  const Rect reach{top_now->x - pointer_slack, top_now->y - pointer_slack, top_now->width + 2 * pointer_slack,
                   top_now->height + 2 * pointer_slack};
  if (!reach.contains(at->at)) {
    return;
  }
  // The frame moves and sizes with its top-level window: the frame before the move is the one
  // now, less what the top-level window has changed since the button went down.
  m_moves.started(top, client);
  DesktopEvent start;
  start.kind = EventKind::move_size_start;
  start.window = client;
  start.frame = Rect{before->x + (now->x - top_now->x), before->y + (now->y - top_now->y),
                     before->width + (now->width - top_now->width), before->height + (now->height - top_now->height)};
  m_events.push_back(start);
}

bool X11Desktop::attention_of(xcb_window_t window) {
  xcb_connection_t* x = m_c.xcb();
  const auto state_cookie = xcb_get_property(x, 0, window, m_c.atoms().net_wm_state, XCB_ATOM_ATOM, 0, 64);
  const auto hints_cookie = xcb_get_property(x, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 1);
  const Property state = take_property(x, state_cookie);
  const Property hints = take_property(x, hints_cookie);
  const bool demands = std::find(state.cards.begin(), state.cards.end(),
                                 m_c.atoms().net_wm_state_demands_attention) != state.cards.end();
  const bool urgent = !hints.cards.empty() && (hints.cards[0] & urgency_hint) != 0;
  return demands || urgent;
}

// Keeps the set of watched clients equal to the window manager's client list.
void X11Desktop::follow_clients() {
  const Property list = take_property(
      m_c.xcb(), xcb_get_property(m_c.xcb(), 0, m_c.root(), m_c.atoms().net_client_list, XCB_ATOM_WINDOW, 0, 1u << 16));
  std::map<xcb_window_t, bool> next;
  for (const std::uint32_t w : list.cards) {
    const auto known = m_attention.find(w);
    if (known != m_attention.end()) {
      next.emplace(w, known->second);
      continue;
    }
    select_properties(w, true);
    const bool attention = attention_of(w);
    if (attention) {
      m_events.push_back(DesktopEvent{EventKind::flash, w, 0, false, {}, false, {}});
    }
    next.emplace(w, attention);
  }
  m_attention = std::move(next);
}

void X11Desktop::pump() {
  Display* display = m_c.display();
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (m_raw_buttons && has(m_watch, Watch::move_size)) {
      if (const auto button = m_raw_buttons->decode(display, event)) {
        if (button->button != 1) {
          continue;
        }
        if (const auto ended = m_moves.button_1(button->down)) {
          DesktopEvent end;
          end.kind = EventKind::move_size_end;
          end.window = *ended;
          m_events.push_back(end);
        }
        continue;
      }
      const xcb_window_t root = m_c.root();
      if (event.type == ConfigureNotify && event.xconfigure.event == root) {
        const XConfigureEvent& c = event.xconfigure;
        on_configured(static_cast<xcb_window_t>(c.window), Rect{c.x, c.y, c.width, c.height});
        continue;
      }
      if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
        const XCreateWindowEvent& c = event.xcreatewindow;
        m_moves.created(static_cast<xcb_window_t>(c.window), Rect{c.x, c.y, c.width, c.height});
        continue;
      }
      if (event.type == DestroyNotify && event.xdestroywindow.event == root) {
        m_moves.gone(static_cast<xcb_window_t>(event.xdestroywindow.window));
        continue;
      }
      if (event.type == ReparentNotify && event.xreparent.event == root && event.xreparent.parent != root) {
        m_moves.gone(static_cast<xcb_window_t>(event.xreparent.window));
        continue;
      }
    }
    if (!has(m_watch, Watch::flashes) || event.type != PropertyNotify) {
      continue;
    }
    const XPropertyEvent& property = event.xproperty;
    if (property.window == m_c.root()) {
      if (property.atom == m_c.atoms().net_client_list) {
        follow_clients();
      }
      continue;
    }
    if (property.atom != m_c.atoms().net_wm_state && property.atom != XCB_ATOM_WM_HINTS) {
      continue;
    }
    const auto w = static_cast<xcb_window_t>(property.window);
    const auto known = m_attention.find(w);
    if (known == m_attention.end()) {
      continue;
    }
    const bool attention = attention_of(w);
    if (attention && !known->second) {
      m_events.push_back(DesktopEvent{EventKind::flash, w, 0, false, {}, false, {}});
    }
    known->second = attention;
  }
}

bool X11Desktop::await(xcb_window_t window, std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  const bool watched = has(m_watch, Watch::flashes) && (window == m_c.root() || m_attention.contains(window));
  if (!watched) {
    select_properties(window, true);
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool result = done();
  while (!result) {
    pump();
    result = done();
    if (result || XPending(m_c.display()) > 0) {
      continue;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    pollfd fd{ConnectionNumber(m_c.display()), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
  if (!watched) {
    select_properties(window, false);
    pump();
  }
  return result;
}

selvanite::Result<void> X11Desktop::watch(Watch what) {
  if (has(what, Watch::input)) {
    return selvanite::fail("watching raw input is not available yet");
  }
  const bool moves = has(what, Watch::move_size);
  if (moves && !m_raw_buttons) {
    auto opened = RawButtons::open(m_c);
    if (!opened) {
      return std::unexpected(opened.error());
    }
    m_raw_buttons = *opened;
  }
  const bool moves_changed = moves != has(m_watch, Watch::move_size);
  const bool flashes = has(what, Watch::flashes);
  const bool flashes_changed = flashes != has(m_watch, Watch::flashes);
  m_watch = what;
  if (moves_changed) {
    // The root's structure first, so that no window created meanwhile is missed.
    select_properties(m_c.root(), flashes);
    m_raw_buttons->select(m_c, moves);
    m_moves.reset(moves ? read_tops() : std::map<xcb_window_t, Rect>{});
  }
  if (!flashes_changed) {
    pump();
    return {};
  }
  select_properties(m_c.root(), flashes);
  if (flashes) {
    m_attention.clear();
    follow_clients();
  } else {
    for (const auto& [w, attention] : m_attention) {
      select_properties(w, false);
    }
    m_attention.clear();
  }
  pump();
  return {};
}

std::vector<DesktopEvent> X11Desktop::take_events() {
  pump();
  return std::exchange(m_events, {});
}

bool X11Desktop::wait_for_events(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pump();
    if (!m_events.empty()) {
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd fd{ConnectionNumber(m_c.display()), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
}

selvanite::Result<void> X11Desktop::post_mouse(WindowId window, MouseMessage message, Point screen) {
  const auto area = read_client_area(m_c, xid(window));
  if (!area) {
    return selvanite::fail("the window is gone");
  }
  // Motion and button events share their layout in the protocol.
  xcb_button_press_event_t event{};
  switch (message) {
    case MouseMessage::move:
      event.response_type = XCB_MOTION_NOTIFY;
      break;
    case MouseMessage::left_down:
      event.response_type = XCB_BUTTON_PRESS;
      event.detail = 1;
      break;
    case MouseMessage::left_up:
      event.response_type = XCB_BUTTON_RELEASE;
      event.detail = 1;
      event.state = XCB_KEY_BUT_MASK_BUTTON_1;
      break;
  }
  event.time = XCB_CURRENT_TIME;
  event.root = m_c.root();
  event.event = xid(window);
  event.child = XCB_NONE;
  event.root_x = static_cast<std::int16_t>(std::clamp(screen.x, -32768, 32767));
  event.root_y = static_cast<std::int16_t>(std::clamp(screen.y, -32768, 32767));
  event.event_x = static_cast<std::int16_t>(std::clamp(screen.x - area->x, -32768, 32767));
  event.event_y = static_cast<std::int16_t>(std::clamp(screen.y - area->y, -32768, 32767));
  event.same_screen = 1;
  // No event mask: the event goes to the program that created the window, as a posted message does.
  const auto cookie = xcb_send_event_checked(m_c.xcb(), 0, xid(window), XCB_EVENT_MASK_NO_EVENT,
                                             reinterpret_cast<const char*>(&event));
  if (!m_c.check(cookie)) {
    return selvanite::fail("the window is gone");
  }
  return {};
}

}  // namespace x11
}  // namespace desktop
