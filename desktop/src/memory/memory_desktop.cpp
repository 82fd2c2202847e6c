#include <algorithm>
#include <utility>

#include "base/log.h"
#include "desktop/memory.h"
#include "desktop/title.h"

namespace desktop {

MemoryDesktop::MemoryDesktop() { m_monitors.push_back(Monitor{"screen", m_screen, m_screen, true}); }

// --- Setting the scene ---

WindowId MemoryDesktop::open(MemoryWindow window) {
  std::lock_guard lock(m_mutex);
  const WindowId id = m_next_id++;
  const bool topmost = window.topmost;
  auto at = m_windows.begin();
  if (!topmost) {
    at = std::find_if(m_windows.begin(), m_windows.end(), [](const Entry& e) { return !e.window.topmost; });
  }
  m_windows.insert(at, Entry{id, std::move(window), -1});
  return id;
}

void MemoryDesktop::close(WindowId window) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_windows, [window](const Entry& e) { return e.id == window; });
  if (m_foreground == window) {
    m_foreground = no_window;
  }
}

void MemoryDesktop::edit(WindowId window, const std::function<void(MemoryWindow&)>& change) {
  std::lock_guard lock(m_mutex);
  for (Entry& e : m_windows) {
    if (e.id == window) {
      change(e.window);
    }
  }
}

void MemoryDesktop::vanish_after(WindowId window, int queries) {
  std::lock_guard lock(m_mutex);
  for (Entry& e : m_windows) {
    if (e.id == window) {
      e.vanish_countdown = std::max(0, queries);
    }
  }
}

void MemoryDesktop::restack(const std::vector<WindowId>& front_to_back) {
  std::lock_guard lock(m_mutex);
  std::vector<Entry> ordered;
  for (const WindowId id : front_to_back) {
    const auto it = std::find_if(m_windows.begin(), m_windows.end(), [id](const Entry& e) { return e.id == id; });
    if (it != m_windows.end()) {
      ordered.push_back(std::move(*it));
      m_windows.erase(it);
    }
  }
  ordered.insert(ordered.end(), std::make_move_iterator(m_windows.begin()), std::make_move_iterator(m_windows.end()));
  m_windows = std::move(ordered);
}

void MemoryDesktop::set_foreground(WindowId window) {
  std::lock_guard lock(m_mutex);
  m_foreground = window;
}

void MemoryDesktop::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(m_mutex);
  m_monitors = std::move(monitors);
}

void MemoryDesktop::set_pointer(PointerState pointer) {
  std::lock_guard lock(m_mutex);
  m_pointer = pointer;
}

void MemoryDesktop::paint(Rect area, std::uint32_t rgb) {
  std::lock_guard lock(m_mutex);
  m_paint.push_back(Paint{area, rgb & 0xFFFFFFu});
}

void MemoryDesktop::paint_window(WindowId window, Rect area, std::uint32_t rgb) {
  std::lock_guard lock(m_mutex);
  m_paint.push_back(Paint{area, rgb & 0xFFFFFFu, window});
}

void MemoryDesktop::set_lifts_unmanaged(bool lifts) {
  std::lock_guard lock(m_mutex);
  m_lifts_unmanaged = lifts;
}

bool MemoryDesktop::lifts_unmanaged() {
  std::lock_guard lock(m_mutex);
  return m_lifts_unmanaged;
}

void MemoryDesktop::set_screen(Rect screen) {
  std::lock_guard lock(m_mutex);
  m_screen = screen;
}

void MemoryDesktop::inject(DesktopEvent event) {
  std::lock_guard lock(m_mutex);
  m_events.push_back(event);
}

void MemoryDesktop::refuse_watch(std::string text) {
  std::lock_guard lock(m_mutex);
  m_watch_refusal = std::move(text);
}

void MemoryDesktop::refuse_hold(std::string text) {
  std::lock_guard lock(m_mutex);
  m_hold_refusal = std::move(text);
}

bool MemoryDesktop::holding() const {
  std::lock_guard lock(m_mutex);
  return m_holding;
}

std::vector<std::pair<std::uint64_t, bool>> MemoryDesktop::settled() const {
  std::lock_guard lock(m_mutex);
  return m_settled;
}

int MemoryDesktop::wakes() const {
  std::lock_guard lock(m_mutex);
  return m_wakes;
}

// --- What happened ---

std::vector<WindowId> MemoryDesktop::stacking() const {
  std::lock_guard lock(m_mutex);
  std::vector<WindowId> ids;
  for (const Entry& e : m_windows) {
    ids.push_back(e.id);
  }
  return ids;
}

std::vector<MemoryRequest> MemoryDesktop::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

void MemoryDesktop::clear_requests() {
  std::lock_guard lock(m_mutex);
  m_requests.clear();
}

std::optional<MemoryWindow> MemoryDesktop::peek(WindowId window) const {
  std::lock_guard lock(m_mutex);
  const Entry* e = find(window);
  return e == nullptr ? std::nullopt : std::optional<MemoryWindow>(e->window);
}

Watch MemoryDesktop::watching() const {
  std::lock_guard lock(m_mutex);
  return m_watch;
}

// --- Internals (the lock is held) ---

MemoryDesktop::Entry* MemoryDesktop::touch(WindowId window) {
  const auto it = std::find_if(m_windows.begin(), m_windows.end(), [window](const Entry& e) { return e.id == window; });
  if (it == m_windows.end()) {
    return nullptr;
  }
  if (it->vanish_countdown == 0) {
    if (m_foreground == window) {
      m_foreground = no_window;
    }
    m_windows.erase(it);
    return nullptr;
  }
  if (it->vanish_countdown > 0) {
    --it->vanish_countdown;
  }
  return &*it;
}

const MemoryDesktop::Entry* MemoryDesktop::find(WindowId window) const {
  const auto it = std::find_if(m_windows.begin(), m_windows.end(), [window](const Entry& e) { return e.id == window; });
  return it == m_windows.end() ? nullptr : &*it;
}

WindowInfo MemoryDesktop::info_of(const Entry& entry, Facts facts) const {
  // Only the facts asked for, as on X11: a caller that forgets to ask sees defaults here too.
  const MemoryWindow& w = entry.window;
  WindowInfo info;
  info.id = entry.id;
  if (has(facts, Facts::title)) {
    info.title = title_from(w.title, TextEncoding::utf8);
  }
  if (has(facts, Facts::owner)) {
    info.owner = w.owner;
  }
  if (has(facts, Facts::state | Facts::frame)) {
    info.visible = w.visible;
    info.minimised = w.minimised;
    info.maximised = w.maximised;
    info.topmost = w.topmost;
  }
  if (has(facts, Facts::frame)) {
    info.frame = w.minimised ? minimised_frame : w.frame;
    info.normal = w.frame;
  }
  if (has(facts, Facts::process)) {
    info.process = w.process;
    info.executable = w.executable;
  }
  return info;
}

void MemoryDesktop::to_front(WindowId window) {
  const auto it = std::find_if(m_windows.begin(), m_windows.end(), [window](const Entry& e) { return e.id == window; });
  if (it == m_windows.end()) {
    return;
  }
  Entry entry = std::move(*it);
  m_windows.erase(it);
  auto at = m_windows.begin();
  if (!entry.window.topmost) {
    at = std::find_if(m_windows.begin(), m_windows.end(), [](const Entry& e) { return !e.window.topmost; });
  }
  m_windows.insert(at, std::move(entry));
}

void MemoryDesktop::record(MemoryRequest request) { m_requests.push_back(request); }

// --- Desktop: queries ---

std::vector<WindowInfo> MemoryDesktop::windows(Facts facts) {
  std::lock_guard lock(m_mutex);
  std::vector<WindowId> ids;
  for (const Entry& e : m_windows) {
    if (!e.window.unmanaged) {
      ids.push_back(e.id);
    }
  }
  std::vector<WindowInfo> out;
  out.reserve(ids.size());
  for (const WindowId id : ids) {
    if (const Entry* e = touch(id)) {
      out.push_back(info_of(*e, facts));
    }
  }
  return out;
}

std::vector<std::optional<WindowInfo>> MemoryDesktop::facts_of(std::span<const WindowId> windows, Facts facts) {
  std::lock_guard lock(m_mutex);
  std::vector<std::optional<WindowInfo>> out;
  out.reserve(windows.size());
  for (const WindowId id : windows) {
    const Entry* e = touch(id);
    out.push_back(e == nullptr ? std::nullopt : std::optional<WindowInfo>(info_of(*e, facts)));
  }
  return out;
}

std::optional<WindowInfo> MemoryDesktop::window(WindowId window) {
  std::lock_guard lock(m_mutex);
  const Entry* e = touch(window);
  return e == nullptr ? std::nullopt : std::optional<WindowInfo>(info_of(*e, Facts::all));
}

bool MemoryDesktop::exists(WindowId window) {
  std::lock_guard lock(m_mutex);
  return touch(window) != nullptr;
}

std::optional<std::string> MemoryDesktop::title(WindowId window) {
  std::lock_guard lock(m_mutex);
  const Entry* e = touch(window);
  return e == nullptr ? std::nullopt : title_from(e->window.title, TextEncoding::utf8);
}

WindowId MemoryDesktop::owner(WindowId window) {
  std::lock_guard lock(m_mutex);
  const Entry* e = touch(window);
  return e == nullptr ? no_window : e->window.owner;
}

std::string MemoryDesktop::executable(WindowId window) {
  std::lock_guard lock(m_mutex);
  const Entry* e = touch(window);
  return e == nullptr ? std::string() : e->window.executable;
}

std::optional<Rect> MemoryDesktop::frame(WindowId window) {
  std::lock_guard lock(m_mutex);
  const Entry* e = touch(window);
  if (e == nullptr) {
    return std::nullopt;
  }
  return e->window.minimised ? minimised_frame : e->window.frame;
}

std::optional<Rect> MemoryDesktop::client_rect(WindowId window) {
  std::lock_guard lock(m_mutex);
  const Entry* e = touch(window);
  if (e == nullptr || e->window.minimised) {
    return std::nullopt;
  }
  return client_inside(e->window.frame, e->window.decorations);
}

WindowId MemoryDesktop::window_at(Point point) {
  std::lock_guard lock(m_mutex);
  for (const Entry& e : m_windows) {
    if (e.window.visible && !e.window.minimised && !e.window.other_desktop && e.window.frame.contains(point)) {
      return e.id;
    }
  }
  return no_window;
}

WindowId MemoryDesktop::foreground() {
  std::lock_guard lock(m_mutex);
  return find(m_foreground) == nullptr ? no_window : m_foreground;
}

std::vector<StackedWindow> MemoryDesktop::stacking_order() {
  std::lock_guard lock(m_mutex);
  std::vector<WindowId> ids;
  for (const Entry& e : m_windows) {
    ids.push_back(e.id);
  }
  std::vector<StackedWindow> out;
  for (const WindowId id : ids) {
    if (const Entry* e = touch(id)) {
      const MemoryWindow& w = e->window;
      out.push_back(StackedWindow{id, id, w.unmanaged, w.visible && !w.minimised && !w.other_desktop});
    }
  }
  return out;
}

std::vector<std::optional<Rect>> MemoryDesktop::shown_client_rects(std::span<const WindowId> windows) {
  std::lock_guard lock(m_mutex);
  std::vector<std::optional<Rect>> out;
  out.reserve(windows.size());
  for (const WindowId id : windows) {
    const Entry* e = touch(id);
    const bool shown = e != nullptr && e->window.visible && !e->window.minimised && !e->window.other_desktop;
    out.push_back(shown ? std::optional<Rect>(client_inside(e->window.frame, e->window.decorations)) : std::nullopt);
  }
  return out;
}

std::vector<Monitor> MemoryDesktop::monitors() {
  std::lock_guard lock(m_mutex);
  return m_monitors;
}

std::optional<PointerState> MemoryDesktop::pointer() {
  std::lock_guard lock(m_mutex);
  return m_pointer;
}

selvanite::Result<Pixels> MemoryDesktop::read_pixels(Rect area) {
  std::lock_guard lock(m_mutex);
  return compose(area, no_window);
}

std::vector<selvanite::Result<Pixels>> MemoryDesktop::read_window_pixels(WindowId window, std::span<const Rect> areas) {
  std::lock_guard lock(m_mutex);
  std::vector<selvanite::Result<Pixels>> read;
  read.reserve(areas.size());
  for (const Rect& area : areas) read.push_back(compose(area, window));
  return read;
}

selvanite::Result<Pixels> MemoryDesktop::compose(Rect area, WindowId window) const {
  const bool inside = area.width > 0 && area.height > 0 && m_screen.contains(Point{area.x, area.y}) &&
                      m_screen.contains(Point{area.x + area.width - 1, area.y + area.height - 1});
  if (!inside) {
    return selvanite::fail("the area is outside the screen");
  }
  Pixels pixels{area.width, area.height, {}};
  pixels.rgb.resize(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height), 0);
  for (std::int32_t y = 0; y < area.height; ++y) {
    for (std::int32_t x = 0; x < area.width; ++x) {
      const Point p{area.x + x, area.y + y};
      for (auto it = m_paint.rbegin(); it != m_paint.rend(); ++it) {
        if (window != no_window && it->window != no_window && it->window != window) continue;
        if (it->area.contains(p)) {
          pixels.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width) + static_cast<std::size_t>(x)] =
              it->rgb;
          break;
        }
      }
    }
  }
  return pixels;
}

// --- Desktop: requests ---

bool MemoryDesktop::move_resize(WindowId window, Rect frame) {
  std::lock_guard lock(m_mutex);
  Entry* e = touch(window);
  const bool accepted = e != nullptr && !e->window.refuses_move;
  if (accepted && e->window.moves_late) {
    e->window.late_frame = frame;
  } else if (accepted) {
    e->window.minimised = false;
    e->window.maximised = false;
    const Rect size = e->window.frame;
    e->window.frame = e->window.keeps_size ? Rect{frame.x, frame.y, size.width, size.height} : frame;
  }
  record(MemoryRequest{MemoryRequest::Kind::move_resize, window, frame, no_window, MouseMessage::move, {}, accepted});
  return accepted;
}

std::vector<MoveOutcome> MemoryDesktop::move_and_settle(std::span<const MoveRequest> moves,
                                                        std::chrono::milliseconds wait) {
  std::vector<MoveOutcome> outcomes;
  for (const MoveRequest& move : moves) {
    if (!move_resize(move.window, move.frame)) {
      outcomes.push_back(MoveOutcome::refused);
      continue;
    }
    // Moves apply at once here, except for a window that moves late: the wait runs out on it.
    const auto w = peek(move.window);
    const bool late = w && w->late_frame.has_value();
    outcomes.push_back(wait.count() > 0 && !late ? MoveOutcome::applied : MoveOutcome::pending);
  }
  return outcomes;
}

void MemoryDesktop::apply_late_moves() {
  std::lock_guard lock(m_mutex);
  for (Entry& e : m_windows) {
    if (e.window.late_frame) {
      e.window.minimised = false;
      e.window.maximised = false;
      e.window.frame = *std::exchange(e.window.late_frame, std::nullopt);
    }
  }
}

bool MemoryDesktop::raise_no_focus(WindowId window) {
  std::lock_guard lock(m_mutex);
  Entry* entry = touch(window);
  const bool accepted = entry != nullptr;
  if (accepted && !entry->window.ignores_raise) {
    to_front(window);
  }
  record(MemoryRequest{MemoryRequest::Kind::raise_no_focus, window, {}, no_window, MouseMessage::move, {}, accepted});
  return accepted;
}

bool MemoryDesktop::insert_after(WindowId window, WindowId after) {
  std::lock_guard lock(m_mutex);
  bool accepted = window != after && touch(window) != nullptr && touch(after) != nullptr;
  if (accepted) {
    const auto it =
        std::find_if(m_windows.begin(), m_windows.end(), [window](const Entry& e) { return e.id == window; });
    Entry entry = std::move(*it);
    m_windows.erase(it);
    const auto anchor =
        std::find_if(m_windows.begin(), m_windows.end(), [after](const Entry& e) { return e.id == after; });
    m_windows.insert(std::next(anchor), std::move(entry));
  }
  record(MemoryRequest{MemoryRequest::Kind::insert_after, window, {}, after, MouseMessage::move, {}, accepted});
  return accepted;
}

bool MemoryDesktop::focus(WindowId window) {
  std::lock_guard lock(m_mutex);
  Entry* e = touch(window);
  const bool accepted = e != nullptr && !e->window.refuses_focus;
  if (accepted) {
    e->window.minimised = false;
    m_foreground = window;
    to_front(window);
  }
  record(MemoryRequest{MemoryRequest::Kind::focus, window, {}, no_window, MouseMessage::move, {}, accepted});
  return accepted;
}

bool MemoryDesktop::set_owner(WindowId window, WindowId owner) {
  std::lock_guard lock(m_mutex);
  Entry* e = touch(window);
  const bool accepted = e != nullptr && owner != window;
  if (accepted) {
    e->window.owner = owner;
  }
  record(MemoryRequest{MemoryRequest::Kind::set_owner, window, {}, owner, MouseMessage::move, {}, accepted});
  return accepted;
}

bool MemoryDesktop::restack_above(WindowId window, WindowId anchor) {
  std::lock_guard lock(m_mutex);
  const bool accepted = window != anchor && touch(window) != nullptr && touch(anchor) != nullptr;
  if (accepted) {
    const auto it =
        std::find_if(m_windows.begin(), m_windows.end(), [window](const Entry& e) { return e.id == window; });
    Entry entry = std::move(*it);
    m_windows.erase(it);
    // A manager that lifts the windows it does not manage puts such a window above all others.
    const bool lifted = m_lifts_unmanaged && entry.window.unmanaged;
    const auto at =
        lifted ? m_windows.begin()
               : std::find_if(m_windows.begin(), m_windows.end(), [anchor](const Entry& e) { return e.id == anchor; });
    m_windows.insert(at, std::move(entry));
  }
  record(MemoryRequest{MemoryRequest::Kind::restack_above, window, {}, anchor, MouseMessage::move, {}, accepted});
  return accepted;
}

bool MemoryDesktop::move_unmanaged(WindowId window, Point at) {
  std::lock_guard lock(m_mutex);
  Entry* e = touch(window);
  const bool accepted = e != nullptr && e->window.unmanaged;
  Rect asked{at.x, at.y, 0, 0};
  if (accepted) {
    e->window.frame.x = at.x;
    e->window.frame.y = at.y;
    asked = e->window.frame;
  }
  record(
      MemoryRequest{MemoryRequest::Kind::move_unmanaged, window, asked, no_window, MouseMessage::move, {}, accepted});
  return accepted;
}

// --- Desktop: events ---

selvanite::Result<void> MemoryDesktop::watch(Watch what) {
  std::lock_guard lock(m_mutex);
  if (!m_watch_refusal.empty()) {
    return selvanite::fail(m_watch_refusal);
  }
  m_watch = what;
  return {};
}

namespace {

Watch kind_watch(EventKind kind) {
  switch (kind) {
    case EventKind::flash: return Watch::flashes;
    case EventKind::move_size_start:
    case EventKind::move_size_end: return Watch::move_size;
    case EventKind::key:
    case EventKind::button: return Watch::input;
    case EventKind::restacked:
    case EventKind::retitled:
    case EventKind::resized: return Watch::structure;
    case EventKind::changed: return Watch::foreground | Watch::buttons | Watch::motion | Watch::crossing;
  }
  return Watch::none;
}

}  // namespace

bool MemoryDesktop::follow_titles(std::span<const WindowId> windows) {
  std::lock_guard lock(m_mutex);
  m_followed.assign(windows.begin(), windows.end());
  return true;
}

std::vector<WindowId> MemoryDesktop::followed() const {
  std::lock_guard lock(m_mutex);
  return m_followed;
}

bool MemoryDesktop::follow_sizes(std::span<const WindowId> windows) {
  std::lock_guard lock(m_mutex);
  m_sized.assign(windows.begin(), windows.end());
  return true;
}

std::vector<WindowId> MemoryDesktop::sized() const {
  std::lock_guard lock(m_mutex);
  return m_sized;
}

std::vector<DesktopEvent> MemoryDesktop::take_events() {
  std::lock_guard lock(m_mutex);
  std::vector<DesktopEvent> out;
  std::vector<DesktopEvent> kept;
  for (const DesktopEvent& event : m_events) {
    (has(m_watch, kind_watch(event.kind)) ? out : kept).push_back(event);
  }
  m_events = std::move(kept);
  return out;
}

bool MemoryDesktop::wait_for_events(std::chrono::milliseconds /*timeout*/) {
  // Nothing arrives while a test waits: answer at once instead of sleeping.
  std::lock_guard lock(m_mutex);
  return std::any_of(m_events.begin(), m_events.end(),
                     [this](const DesktopEvent& event) { return has(m_watch, kind_watch(event.kind)); });
}

selvanite::Result<void> MemoryDesktop::post_mouse(WindowId window, MouseMessage message, Point screen) {
  std::lock_guard lock(m_mutex);
  const bool accepted = touch(window) != nullptr;
  record(MemoryRequest{MemoryRequest::Kind::post_mouse, window, {}, no_window, message, screen, accepted});
  if (!accepted) {
    return selvanite::fail("the window " + selvanite::hex(window) + " is gone");
  }
  return {};
}

void MemoryDesktop::wake() {
  std::lock_guard lock(m_mutex);
  ++m_wakes;
}

selvanite::Result<void> MemoryDesktop::hold_input(bool on) {
  std::lock_guard lock(m_mutex);
  if (on && !m_hold_refusal.empty()) return selvanite::fail(m_hold_refusal);
  m_holding = on;
  return {};
}

void MemoryDesktop::settle(std::uint64_t held, bool pass) {
  std::lock_guard lock(m_mutex);
  m_settled.emplace_back(held, pass);
}

}  // namespace desktop
