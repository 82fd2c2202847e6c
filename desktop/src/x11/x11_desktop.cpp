#include "x11/x11_desktop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "desktop/geometry.h"
#include "desktop/x11.h"
#include "x11/monitors.h"
#include "x11/pixels.h"
#include "x11/window_pixels.h"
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
constexpr std::uint32_t stack_mode_above = 0;
constexpr std::uint32_t stack_mode_below = 1;
constexpr std::uint32_t gravity_north_west = 1;
constexpr std::uint32_t move_resize_all = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);
constexpr std::uint32_t urgency_hint = 1u << 8;

// How long a request waits for the window manager to restore a window or hand over the focus.
constexpr std::chrono::milliseconds restore_wait{500};
constexpr std::chrono::milliseconds focus_wait{500};

WindowId active_window(xcb_connection_t* x, xcb_get_property_cookie_t asked) {
  const Property active = take_property(x, asked);
  return active.cards.empty() ? no_window : active.cards[0];
}

std::optional<PointerState> pointer_of(xcb_connection_t* x, xcb_query_pointer_cookie_t asked) {
  Reply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(x, asked, nullptr));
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

}  // namespace

X11Desktop::X11Desktop(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)), m_c(*m_connection), m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11Desktop::~X11Desktop() {
  if (m_wake >= 0) ::close(m_wake);
}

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

std::optional<WindowInfo> X11Desktop::window(WindowId window) { return read_one(window, Facts::all); }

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

WindowId X11Desktop::foreground() { return active_window(m_c.xcb(), ask_active_window()); }

xcb_get_property_cookie_t X11Desktop::ask_active_window() {
  return xcb_get_property(m_c.xcb(), 0, m_c.root(), m_c.atoms().net_active_window, XCB_ATOM_WINDOW, 0, 1);
}

std::vector<StackedWindow> X11Desktop::stacking_order() {
  return read_stacking(m_c, m_frame_clients, [this](xcb_window_t top) { return client_in(top); });
}

std::vector<std::optional<Rect>> X11Desktop::shown_client_rects(std::span<const WindowId> windows) {
  return read_shown_client_rects(m_c, windows);
}

std::vector<Monitor> X11Desktop::monitors() { return read_monitors(m_c); }

std::optional<PointerState> X11Desktop::pointer() {
  return pointer_of(m_c.xcb(), xcb_query_pointer(m_c.xcb(), m_c.root()));
}

Desktop::Glance X11Desktop::glance() {
  // Both asked before either answer is awaited.
  const auto pointer_cookie = xcb_query_pointer(m_c.xcb(), m_c.root());
  const auto active_cookie = ask_active_window();
  Glance glance;
  glance.pointer = pointer_of(m_c.xcb(), pointer_cookie);
  glance.foreground = active_window(m_c.xcb(), active_cookie);
  return glance;
}

selvanite::Result<Pixels> X11Desktop::read_pixels(Rect area) { return read_screen_pixels(m_c, area); }

std::vector<selvanite::Result<Pixels>> X11Desktop::read_window_pixels(WindowId window, std::span<const Rect> areas) {
  return x11::read_window_pixels(m_c, xid(window), areas);
}

// --- Requests ---

bool X11Desktop::move_resize(WindowId window, Rect target) {
  const xcb_window_t w = xid(window);
  auto info = read_one(window, Facts::state);
  if (!info) {
    return false;
  }
  if (!info->maximised && !info->minimised) {
    const Insets decorations = read_extents(w);
    // A window whose size hints change may get other decorations (openbox gives a window that
    // can be sized a handle): then the frame settles as after a restore.
    if (!free_size(w, client_inside(target, decorations))) {
      send_move_resize(w, target, decorations);
      return exists(window);
    }
  }
  const Atoms& atoms = m_c.atoms();
  if (info->maximised) {
    const std::array<std::uint32_t, 4> unmaximise{state_remove, atoms.net_wm_state_maximized_vert,
                                                  atoms.net_wm_state_maximized_horz, source_pager};
    const std::array<std::uint32_t, 4> windowed{state_remove, atoms.net_wm_state_fullscreen, 0, source_pager};
    m_c.send_root_message(w, atoms.net_wm_state, unmaximise);
    m_c.send_root_message(w, atoms.net_wm_state, windowed);
  }
  const auto restored = [&] {
    info = read_one(window, Facts::state);
    return !info || (!info->maximised && !info->minimised);
  };
  const bool by_activation = info->minimised && m_manager.ignores_restore(m_c);
  if (info->minimised && !by_activation) {
    // Taking the hidden state away restores the window where it was, without activating it.
    const std::array<std::uint32_t, 4> shown{state_remove, atoms.net_wm_state_hidden, 0, source_pager};
    m_c.send_root_message(w, atoms.net_wm_state, shown);
  }
  if (!by_activation) {
    await(w, restore_wait, restored);
  }
  if (info && info->minimised) {
    // The conventions let a window manager ignore that request, and mutter does: there a window
    // comes back only when activated, and the keyboard then goes back to where it was.
    if (!by_activation) m_manager.note_restore_ignored(m_c);
    restore_by_activation(window);
    (void)restored();
  }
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

std::vector<MoveOutcome> X11Desktop::move_and_settle(std::span<const MoveRequest> moves,
                                                     std::chrono::milliseconds wait) {
  std::vector<MoveOutcome> outcomes(moves.size(), MoveOutcome::refused);
  if (wait.count() > 0) {
    // A window that has its frame already brings no answer: only the others are waited for.
    std::vector<WindowId> ids;
    for (const MoveRequest& move : moves) {
      ids.push_back(move.window);
    }
    const auto before = facts_of(ids, Facts::frame);
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const xcb_window_t w = xid(moves[i].window);
      if (!before[i] || before[i]->frame == moves[i].frame) {
        continue;
      }
      if (const xcb_window_t top = top_level_of(m_c, w); top != 0) {
        m_answers.follow(w, top);
      }
    }
    // Selected before the first request, so that no answer comes before it is listened for.
    for (const xcb_window_t client : m_answers.clients()) {
      select_properties(client, m_attention.contains(client));
    }
    select_properties(m_c.root(), has(m_watch, Watch::flashes));
  }
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const xcb_window_t w = xid(moves[i].window);
    if (!move_resize(moves[i].window, moves[i].frame)) {
      m_answers.forget(w);
      continue;
    }
    outcomes[i] = wait.count() > 0 && !m_answers.following(w) ? MoveOutcome::applied : MoveOutcome::pending;
  }
  if (m_answers.empty()) {
    return outcomes;
  }
  (void)pump_until(std::chrono::steady_clock::now() + wait, [&] { return m_answers.all_seen(); });
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const xcb_window_t w = xid(moves[i].window);
    if (outcomes[i] == MoveOutcome::pending && m_answers.seen(w)) {
      outcomes[i] = MoveOutcome::applied;
    }
  }
  const std::vector<xcb_window_t> followed = m_answers.clients();
  m_answers = MoveAnswers{};
  for (const xcb_window_t client : followed) {
    select_properties(client, m_attention.contains(client));
  }
  select_properties(m_c.root(), has(m_watch, Watch::flashes));
  pump();
  return outcomes;
}

Insets X11Desktop::read_extents(xcb_window_t w) {
  const Property extents = take_property(
      m_c.xcb(), xcb_get_property(m_c.xcb(), 0, w, m_c.atoms().net_frame_extents, XCB_ATOM_CARDINAL, 0, 4));
  return insets_of(extents);
}

bool X11Desktop::free_size(xcb_window_t w, Rect client) {
  // WM_SIZE_HINTS: flags, four obsolete fields, then the minimum and maximum width and height.
  constexpr std::uint32_t min_size = 1u << 4;
  constexpr std::uint32_t max_size = 1u << 5;
  constexpr std::size_t min_width = 5, min_height = 6, max_width = 7, max_height = 8;
  xcb_connection_t* x = m_c.xcb();
  Property hints = take_property(x, xcb_get_property(x, 0, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18));
  if (hints.cards.size() <= max_height) return false;
  std::vector<std::uint32_t>& h = hints.cards;
  const auto width = static_cast<std::uint32_t>(std::max(1, client.width));
  const auto height = static_cast<std::uint32_t>(std::max(1, client.height));
  const bool below_min = (h[0] & min_size) != 0 && (h[min_width] > width || h[min_height] > height);
  const bool above_max = (h[0] & max_size) != 0 && (h[max_width] < width || h[max_height] < height);
  if (!below_min && !above_max) return false;
  // A window of one size gets the new one as its one size, as Wine sets it after the move anyway:
  // taken away, openbox would give the window a sizing handle until Wine sets it again, and the
  // frame would change its size once more after the move.
  const bool one_size = (h[0] & min_size) != 0 && (h[0] & max_size) != 0 && h[min_width] == h[max_width] &&
                        h[min_height] == h[max_height];
  if (one_size) {
    h[min_width] = h[max_width] = width;
    h[min_height] = h[max_height] = height;
  } else {
    h[min_width] = std::min(h[min_width], width);
    h[min_height] = std::min(h[min_height], height);
    h[max_width] = std::max(h[max_width], width);
    h[max_height] = std::max(h[max_height], height);
  }
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                      static_cast<std::uint32_t>(h.size()), h.data());
  return true;
}

void X11Desktop::send_move_resize(xcb_window_t w, Rect target, Insets decorations) {
  // Noted before it is sent, so that no watch sees the window take its place first.
  note_own_move(top_level_of(m_c, w), target);
  const Rect client = client_inside(target, decorations);
  // The window manager reads the new hints before the request, which it receives after them.
  free_size(w, client);
  // North-west gravity: x and y place the frame's outer corner; width and height are the client's.
  const std::array<std::uint32_t, 5> data{gravity_north_west | move_resize_all | (source_pager << 12),
                                          static_cast<std::uint32_t>(target.x), static_cast<std::uint32_t>(target.y),
                                          static_cast<std::uint32_t>(std::max(1, client.width)),
                                          static_cast<std::uint32_t>(std::max(1, client.height))};
  m_c.send_root_message(w, m_c.atoms().net_moveresize_window, data);
}

void X11Desktop::restack(xcb_window_t window, xcb_window_t sibling, std::uint32_t mode) {
  if (m_manager.supports(m_c, m_c.atoms().net_restack_window)) {
    const std::array<std::uint32_t, 3> data{source_pager, sibling, mode};
    m_c.send_root_message(window, m_c.atoms().net_restack_window, data);
    return;
  }
  // A manager without the request (xfwm4) honours the conventions' older way: a configure request
  // sent to the root as the window manager would have it redirected, which may name a window in
  // another frame as the sibling. A real one from this connection could not (the server refuses a
  // sibling that is not one). Raising names the window in front as the sibling: xfwm4 may take a
  // raise without one for the window's own, and hand it the keyboard.
  if (sibling == XCB_NONE && mode == stack_mode_above) {
    const std::vector<xcb_window_t> front_to_back = stacking_front_to_back(m_c);
    const auto front = std::ranges::find_if(front_to_back, [&](xcb_window_t w) { return w != window; });
    if (front == front_to_back.end()) return;
    const auto self = std::ranges::find(front_to_back, window);
    if (self != front_to_back.end() && self < front) return;  // in front already
    sibling = *front;
  }
  xcb_configure_request_event_t request{};
  request.response_type = XCB_CONFIGURE_REQUEST;
  request.stack_mode = static_cast<std::uint8_t>(mode);
  request.parent = m_c.root();
  request.window = window;
  request.sibling = sibling;
  request.value_mask = XCB_CONFIG_WINDOW_STACK_MODE;
  if (sibling != XCB_NONE) request.value_mask |= XCB_CONFIG_WINDOW_SIBLING;
  xcb_send_event(m_c.xcb(), 0, m_c.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(m_c.xcb());
}

bool X11Desktop::raise_no_focus(WindowId window) {
  if (!exists(window)) {
    return false;
  }
  restack(xid(window), XCB_NONE, stack_mode_above);
  return true;
}

bool X11Desktop::insert_after(WindowId window, WindowId after) {
  if (window == after || !exists(window) || !exists(after)) {
    return false;
  }
  restack(xid(window), xid(after), stack_mode_below);
  return true;
}

void X11Desktop::restore_by_activation(WindowId window) {
  const WindowId previous = foreground();
  const std::array<std::uint32_t, 3> activate{source_pager, XCB_CURRENT_TIME, xid(previous)};
  m_c.send_root_message(xid(window), m_c.atoms().net_active_window, activate);
  (void)await(xid(window), restore_wait, [&] {
    const auto info = read_one(window, Facts::state);
    return !info || !info->minimised;
  });
  if (previous == no_window || previous == window || !exists(previous)) return;
  const std::array<std::uint32_t, 3> give_back{source_pager, XCB_CURRENT_TIME, xid(window)};
  m_c.send_root_message(xid(previous), m_c.atoms().net_active_window, give_back);
  (void)await(m_c.root(), focus_wait, [&] { return foreground() == previous; });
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

bool X11Desktop::restack_above(WindowId window, WindowId anchor) {
  const xcb_window_t w = xid(window);
  const xcb_window_t a = xid(anchor);
  if (w == 0 || a == 0) return false;
  const Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(m_c.xcb(), xcb_get_window_attributes(m_c.xcb(), w), nullptr));
  if (!attributes) return false;
  if (attributes->override_redirect != 0) return stack_above(m_c, w, a);
  // A managed overlay: a configure request of its own would only raise it, and its table with it
  // (a manager raises a transient's whole family), so the manager is asked as a pager asks. A
  // manager takes "above the anchor" for done when the window stands anywhere above it (mutter
  // does), so an overlay that stands too high goes below the window in front of the anchor.
  const std::vector<xcb_window_t> front_to_back = stacking_front_to_back(m_c);
  const auto at = std::ranges::find(front_to_back, a);
  if (at != front_to_back.end() && at != front_to_back.begin() && *std::prev(at) != w) {
    restack(w, *std::prev(at), stack_mode_below);
    return true;
  }
  const xcb_window_t sibling = top_level_of(m_c, a);
  if (sibling == 0 || sibling == w) return false;
  restack(w, sibling, stack_mode_above);
  return true;
}

bool X11Desktop::lifts_unmanaged() { return m_manager.lifts_unmanaged(m_c); }

bool X11Desktop::move_unmanaged(WindowId window, Point at) {
  const xcb_window_t w = xid(window);
  if (w == 0) return false;
  // Unchecked: a window that just went answers with an error nobody waits for, and a drag is
  // followed without a round trip per step.
  const std::array<std::uint32_t, 2> values{static_cast<std::uint32_t>(at.x), static_cast<std::uint32_t>(at.y)};
  xcb_configure_window(m_c.xcb(), w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values.data());
  xcb_flush(m_c.xcb());
  return true;
}

// --- Events ---

std::uint32_t X11Desktop::root_mask(Watch watch) {
  std::uint32_t mask = XCB_EVENT_MASK_NO_EVENT;
  if (has(watch, Watch::foreground)) mask |= XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Flashes: a client's request for attention travels to the root with this mask, and some
  // clients send it with this mask alone (see note_attention_request).
  if (has(watch, Watch::move_size) || has(watch, Watch::structure) || has(watch, Watch::crossing) ||
      has(watch, Watch::flashes)) {
    mask |= XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  }
  if (has(watch, Watch::crossing)) mask |= XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
  return mask;
}

void X11Desktop::select_properties(xcb_window_t window, bool on) {
  // A followed title keeps its window's property changes coming.
  std::uint32_t mask = on || m_titled.contains(window) ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
  if (window == m_c.root()) {
    mask |= root_mask(m_watch);
    if (!m_answers.empty()) mask |= XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  }
  if (m_answers.following(window) || m_sized.contains(window)) {
    mask |= XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  }
  if (m_crossed.contains(window)) mask |= XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
  xcb_change_window_attributes(m_c.xcb(), window, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(m_c.xcb());
}

// Crossings between two top-level windows are reported to those windows only, not to the root,
// so each root child is watched; a child made later is added as its creation is reported.
void X11Desktop::follow_crossings(bool on) {
  const std::set<xcb_window_t> before = std::exchange(m_crossed, {});
  if (on) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c.xcb(), xcb_query_tree(m_c.xcb(), m_c.root()), nullptr));
    if (tree) {
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      m_crossed.insert(children, children + xcb_query_tree_children_length(tree.get()));
    }
  }
  for (const xcb_window_t window : m_crossed) select_properties(window, m_attention.contains(window));
  for (const xcb_window_t window : before) {
    if (!m_crossed.contains(window)) select_properties(window, m_attention.contains(window));
  }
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
  cookies.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    cookies.push_back(xcb_get_geometry(m_c.xcb(), children[i]));
  }
  for (int i = 0; i < count; ++i) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c.xcb(), cookies[static_cast<std::size_t>(i)], nullptr));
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

xcb_window_t X11Desktop::pressed_top() {
  xcb_connection_t* x = m_c.xcb();
  Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(x, xcb_query_pointer(x, m_c.root()), nullptr));
  if (!pointer || pointer->same_screen == 0) {
    return 0;
  }
  const Point at{pointer->root_x, pointer->root_y};
  // The server finds the window under the pointer now, a moment after the press: one that has
  // come under the pointer since (placed there by the program, say) was not pressed.
  const xcb_window_t under = pointer->child;
  if (under != XCB_NONE && m_moves.holds(under, at)) {
    return under;
  }
  // Read late, the press may find its window already dragged along under the pointer: it has
  // moved since the press, and not to a place the program asked for.
  if (under != XCB_NONE && !own_move_pending(under)) {
    const auto then = m_moves.geometry(under);
    const auto now = top_geometry(under);
    if (then && now && *then != *now && now->contains(at)) {
      return under;
    }
  }
  // Something came under the pointer since the press, or the press was just off a window's edge:
  // the shown, managed windows as the press found them.
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, xcb_query_tree(x, m_c.root()), nullptr));
  if (!tree) {
    return 0;
  }
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  std::vector<xcb_get_window_attributes_cookie_t> cookies;
  cookies.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    cookies.push_back(xcb_get_window_attributes(x, children[i]));
  }
  std::vector<xcb_window_t> front_to_back;
  for (int i = count; i-- > 0;) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(x, cookies[static_cast<std::size_t>(i)], nullptr));
    if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->override_redirect == 0) {
      front_to_back.push_back(children[i]);
    }
  }
  return m_moves.pressed_at(at, front_to_back);
}

std::optional<Rect> X11Desktop::top_geometry(xcb_window_t top) {
  Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c.xcb(), xcb_get_geometry(m_c.xcb(), top), nullptr));
  return g ? std::optional<Rect>(Rect{g->x, g->y, g->width, g->height}) : std::nullopt;
}

Pressed X11Desktop::pressed_window() {
  const xcb_window_t top = pressed_top();
  if (top == 0) {
    return {};
  }
  // An unmanaged window (a pop-up, an overlay) is no window the player moves.
  const WindowId client = client_in(top);
  if (client == no_window) {
    return {};
  }
  // The frame and its top-level window read at one moment: should the window be changing, the
  // two reads agree only when the top-level window did not change between them.
  std::optional<Rect> top_now = top_geometry(top);
  std::optional<Rect> now;
  for (int attempt = 0; attempt < 4 && top_now; ++attempt) {
    now = frame(client);
    const auto again = top_geometry(top);
    const bool steady = again == top_now;
    top_now = again;
    if (steady) {
      break;
    }
  }
  if (!now || !top_now) {
    return {};
  }
  return Pressed{
      top, client,
      Rect{now->x - top_now->x, now->y - top_now->y, now->width - top_now->width, now->height - top_now->height}};
}

void X11Desktop::on_configured(xcb_window_t top, Rect geometry) {
  // Each place the program asked for comes off the notes as the window takes it, held or not.
  const bool own = take_own_move(top, geometry);
  const auto before = m_moves.configured(top, geometry);
  if (!before) {
    return;
  }
  // What the program asked for (a put-back, a stack split, a table placed) is no move of the
  // player's, even under the pointer of a button held on the window.
  if (own) {
    m_moves.moved_by_program(top, geometry);
    return;
  }
  // A window that moves by itself, or that another program moves, while the player holds the
  // button on it but the pointer has left it is no move of the player's either. The pointer and
  // the window are compared as they are now: the event may be a few motions old.
  const auto top_now = top_geometry(top);
  const auto at = pointer();
  if (!at || !top_now) {
    return;
  }
  const Rect reach{top_now->x - pointer_slack, top_now->y - pointer_slack, top_now->width + 2 * pointer_slack,
                   top_now->height + 2 * pointer_slack};
  if (!reach.contains(at->at)) {
    return;
  }
  // The frame moves and sizes with its top-level window, as it lay against it at the press.
  m_moves.started();
  const Pressed& pressed = m_moves.pressed();
  DesktopEvent start;
  start.kind = EventKind::move_size_start;
  start.window = pressed.client;
  start.frame = Rect{before->x + pressed.offset.x, before->y + pressed.offset.y, before->width + pressed.offset.width,
                     before->height + pressed.offset.height};
  m_events.push_back(start);
}

void X11Desktop::push_flash(xcb_window_t window) {
  DesktopEvent flash;
  flash.kind = EventKind::flash;
  flash.window = window;
  m_events.push_back(flash);
}

bool X11Desktop::attention_of(xcb_window_t window) {
  xcb_connection_t* x = m_c.xcb();
  const auto state_cookie = xcb_get_property(x, 0, window, m_c.atoms().net_wm_state, XCB_ATOM_ATOM, 0, 64);
  const auto hints_cookie = xcb_get_property(x, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 1);
  const Property state = take_property(x, state_cookie);
  const Property hints = take_property(x, hints_cookie);
  const bool demands = std::find(state.cards.begin(), state.cards.end(), m_c.atoms().net_wm_state_demands_attention) !=
                       state.cards.end();
  const bool urgent = !hints.cards.empty() && (hints.cards[0] & urgency_hint) != 0;
  return demands || urgent;
}

void X11Desktop::note_attention_request(const XClientMessageEvent& message) {
  // Wine flashes a window by asking for the demands-attention state with a message to the root
  // sent with the SubstructureNotify mask alone, which a window manager that takes only
  // redirected requests (openbox) never sees: neither the state nor the urgency hint changes.
  // The request itself is the flash, whatever the window manager makes of it; when it does set
  // the state, the window is already known to ask and that change flashes nothing more.
  if (message.message_type != m_c.atoms().net_wm_state || message.format != 32) return;
  const xcb_atom_t demands = m_c.atoms().net_wm_state_demands_attention;
  if (static_cast<xcb_atom_t>(message.data.l[1]) != demands && static_cast<xcb_atom_t>(message.data.l[2]) != demands) {
    return;
  }
  const auto known = m_attention.find(static_cast<xcb_window_t>(message.window));
  if (known == m_attention.end()) return;
  constexpr long remove = 0;
  constexpr long add = 1;
  constexpr long toggle = 2;
  const long action = message.data.l[0];
  bool asks = known->second;
  if (action == remove) asks = false;
  if (action == add) asks = true;
  if (action == toggle) asks = !asks;
  if (asks && !known->second) push_flash(known->first);
  known->second = asks;
}

void X11Desktop::follow_clients(bool announce) {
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
    if (attention && announce) {
      push_flash(w);
    }
    next.emplace(w, attention);
  }
  m_attention = std::move(next);
}

void X11Desktop::note_restacked(const XEvent& event) {
  const xcb_window_t root = m_c.root();
  WindowId top = no_window;
  switch (event.type) {
    case ConfigureNotify:
      if (event.xconfigure.event == root) top = event.xconfigure.window;
      break;
    case MapNotify:
      if (event.xmap.event == root) top = event.xmap.window;
      break;
    case UnmapNotify:
      if (event.xunmap.event == root) top = event.xunmap.window;
      break;
    case DestroyNotify:
      if (event.xdestroywindow.event == root) top = event.xdestroywindow.window;
      break;
    default: break;
  }
  if (top == no_window) return;
  DesktopEvent restacked;
  restacked.kind = EventKind::restacked;
  restacked.window = top;
  if (event.type == ConfigureNotify) {
    // Inside the border, as shown_client_rects measures a window.
    const XConfigureEvent& c = event.xconfigure;
    restacked.frame = Rect{c.x + c.border_width, c.y + c.border_width, c.width, c.height};
  }
  m_events.push_back(restacked);
}

void X11Desktop::pump() {
  if (m_input) {
    if (has(m_watch, Watch::input)) {
      m_input->read(m_events);
    } else {
      std::vector<DesktopEvent> ignored;
      m_input->read(ignored);
    }
  }
  Display* display = m_c.display();
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (has(m_watch, Watch::structure)) note_restacked(event);
    if (!m_answers.empty()) {
      m_answers.on_event(event, m_c.root());
    }
    note_change(event);
    note_retitled(event);
    note_resized(event);
    if (m_raw_pointer && has(m_watch, Watch::move_size)) {
      if (const auto button = m_raw_pointer->decode(display, event)) {
        if (button->button != 1) {
          continue;
        }
        // The window pressed on is read as the press is read: the geometries known then are the
        // ones from the press, before anything the press starts.
        if (const auto ended = m_moves.button_1(button->down, button->down ? pressed_window() : Pressed{})) {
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
    if (has(m_watch, Watch::flashes) && event.type == ClientMessage) {
      note_attention_request(event.xclient);
      continue;
    }
    if (!has(m_watch, Watch::flashes) || event.type != PropertyNotify) {
      continue;
    }
    const XPropertyEvent& property = event.xproperty;
    if (property.window == m_c.root()) {
      if (property.atom == m_c.atoms().net_client_list) {
        follow_clients(true);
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
      push_flash(w);
    }
    known->second = attention;
  }
}

void X11Desktop::note_change(const XEvent& event) {
  const auto root = static_cast<Window>(m_c.root());
  bool changed = false;
  if (m_raw_pointer) {
    changed = (has(m_watch, Watch::motion) && m_raw_pointer->is_motion(event)) ||
              (has(m_watch, Watch::buttons) && m_raw_pointer->is_button(event));
  }
  if (has(m_watch, Watch::foreground) && event.type == PropertyNotify && event.xproperty.window == root &&
      event.xproperty.atom == m_c.atoms().net_active_window) {
    changed = true;
  }
  if (has(m_watch, Watch::crossing)) {
    if (event.type == EnterNotify || event.type == LeaveNotify) changed = true;
    if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
      const auto made = static_cast<xcb_window_t>(event.xcreatewindow.window);
      m_crossed.insert(made);
      select_properties(made, m_attention.contains(made));
    }
    if (event.type == DestroyNotify && event.xdestroywindow.event == root) {
      m_crossed.erase(static_cast<xcb_window_t>(event.xdestroywindow.window));
    }
  }
  if (changed && std::ranges::none_of(m_events, [](const DesktopEvent& e) { return e.kind == EventKind::changed; })) {
    DesktopEvent event_changed;
    event_changed.kind = EventKind::changed;
    m_events.push_back(event_changed);
  }
}

void X11Desktop::note_retitled(const XEvent& event) {
  if (!has(m_watch, Watch::structure) || event.type != PropertyNotify) return;
  const XPropertyEvent& property = event.xproperty;
  const auto window = static_cast<xcb_window_t>(property.window);
  if (!m_titled.contains(window)) return;
  const Atoms& atoms = m_c.atoms();
  if (property.atom != atoms.net_wm_name && property.atom != XCB_ATOM_WM_NAME && property.atom != atoms.net_wm_state &&
      property.atom != atoms.wm_state) {
    return;
  }
  push_once(EventKind::retitled, window);
}

void X11Desktop::note_resized(const XEvent& event) {
  if (!has(m_watch, Watch::structure) || event.type != ConfigureNotify) return;
  const XConfigureEvent& configured = event.xconfigure;
  // The window's own notice: the root's notice of a window without a frame is a restack, and a
  // window manager's synthetic notice tells a client where its frame went, which the frame's own
  // change reports.
  if (configured.event != configured.window || configured.send_event) return;
  const auto window = static_cast<xcb_window_t>(configured.window);
  if (m_sized.contains(window)) push_once(EventKind::resized, window);
}

void X11Desktop::push_once(EventKind kind, xcb_window_t window) {
  if (std::ranges::any_of(m_events, [&](const DesktopEvent& e) { return e.kind == kind && e.window == window; })) {
    return;
  }
  DesktopEvent event;
  event.kind = kind;
  event.window = window;
  m_events.push_back(event);
}

bool X11Desktop::pump_until(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done) {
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
  return result;
}

bool X11Desktop::await(xcb_window_t window, std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  const bool watched = has(m_watch, Watch::flashes) && (window == m_c.root() || m_attention.contains(window));
  if (!watched) {
    select_properties(window, true);
  }
  const bool result = pump_until(std::chrono::steady_clock::now() + timeout, done);
  if (!watched) {
    select_properties(window, false);
    pump();
  }
  return result;
}

selvanite::Result<void> X11Desktop::watch(Watch what) {
  if (has(what, Watch::input) && !m_input) {
    auto opened = InputWatch::open(DisplayString(m_c.display()), [display = m_c.display()](std::uint8_t keycode) {
      return key_repeat_of(display, keycode);
    });
    if (!opened) return std::unexpected(opened.error());
    m_input = std::move(*opened);
  }
  if (!has(what, Watch::input) && m_input) (void)m_input->hold(false);
  const bool moves = has(what, Watch::move_size);
  const bool raw_buttons = moves || has(what, Watch::buttons);
  const bool raw_motion = has(what, Watch::motion);
  if ((raw_buttons || raw_motion) && !m_raw_pointer) {
    auto opened = RawPointer::open(m_c);
    if (!opened) {
      return std::unexpected(opened.error());
    }
    m_raw_pointer = *opened;
  }
  const Watch before = m_watch;
  const bool moves_changed = moves != has(before, Watch::move_size);
  const bool raw_changed = raw_buttons != (has(before, Watch::move_size) || has(before, Watch::buttons)) ||
                           raw_motion != has(before, Watch::motion);
  const bool flashes = has(what, Watch::flashes);
  const bool flashes_changed = flashes != has(before, Watch::flashes);
  m_watch = what;
  if (moves_changed || root_mask(what) != root_mask(before)) {
    // The root's structure first, so that no window created meanwhile is missed.
    select_properties(m_c.root(), flashes);
  }
  if (has(what, Watch::crossing) != has(before, Watch::crossing)) follow_crossings(has(what, Watch::crossing));
  if (raw_changed && m_raw_pointer) {
    m_raw_pointer->select(m_c, raw_buttons, raw_motion);
  }
  if (moves_changed) {
    m_moves.reset(moves ? read_tops() : std::map<xcb_window_t, Rect>{});
  }
  if (!flashes_changed) {
    pump();
    return {};
  }
  select_properties(m_c.root(), flashes);
  if (flashes) {
    m_attention.clear();
    follow_clients(false);
  } else {
    for (const auto& [w, attention] : m_attention) {
      select_properties(w, false);
    }
    m_attention.clear();
  }
  pump();
  return {};
}

void X11Desktop::refollow(std::set<xcb_window_t>& followed, std::span<const WindowId> windows) {
  std::set<xcb_window_t> next;
  for (const WindowId window : windows) {
    if (xid(window) != 0 && xid(window) != m_c.root()) next.insert(xid(window));
  }
  const std::set<xcb_window_t> before = std::exchange(followed, next);
  // Each window's events are selected again from every set that names it: property changes stay
  // where the flashes still follow them.
  for (const xcb_window_t window : before) {
    if (!followed.contains(window)) select_properties(window, m_attention.contains(window));
  }
  for (const xcb_window_t window : followed) {
    if (!before.contains(window)) select_properties(window, m_attention.contains(window));
  }
}

bool X11Desktop::follow_titles(std::span<const WindowId> windows) {
  refollow(m_titled, windows);
  return true;
}

bool X11Desktop::follow_sizes(std::span<const WindowId> windows) {
  refollow(m_sized, windows);
  return true;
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
    // A held key's next repeat is input as well.
    const auto repeat = m_input ? m_input->next_repeat() : std::nullopt;
    const auto until_repeat =
        repeat ? std::chrono::ceil<std::chrono::milliseconds>(*repeat - std::chrono::steady_clock::now()) : left;
    std::array<pollfd, 3> fds{pollfd{ConnectionNumber(m_c.display()), POLLIN, 0}, pollfd{m_wake, POLLIN, 0},
                              pollfd{m_input ? m_input->fd() : -1, POLLIN, 0}};
    ::poll(fds.data(), fds.size(),
           static_cast<int>(std::clamp(until_repeat, std::chrono::milliseconds(0), left).count()));
    if ((fds[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      (void)!::read(m_wake, &count, sizeof count);
      pump();
      return true;
    }
  }
}

void X11Desktop::wake() {
  const std::uint64_t one = 1;
  (void)!::write(m_wake, &one, sizeof one);
}

selvanite::Result<void> X11Desktop::hold_input(bool on) {
  // The input watch holds on a connection of its own, whose watchdog lets go if this thread stalls.
  if (!m_input) return on ? selvanite::fail("input is not watched") : selvanite::Result<void>{};
  return m_input->hold(on);
}

void X11Desktop::settle(std::uint64_t held, bool pass) {
  if (m_input) m_input->settle(held, pass);
}

selvanite::Result<void> X11Desktop::post_mouse(WindowId window, MouseMessage message, Point screen) {
  const auto area = read_client_area(m_c, xid(window));
  if (!area) {
    return selvanite::fail("the window is gone");
  }
  // Motion and button events share their layout in the protocol.
  xcb_button_press_event_t event{};
  switch (message) {
    case MouseMessage::move: event.response_type = XCB_MOTION_NOTIFY; break;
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
  const auto cookie =
      xcb_send_event_checked(m_c.xcb(), 0, xid(window), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  if (!m_c.check(cookie)) {
    return selvanite::fail("the window is gone");
  }
  return {};
}

}  // namespace x11
}  // namespace desktop
