#include "hud/tracking.h"

#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include "base/log.h"
#include "hud/placement.h"
#include "hud/z_order.h"
#include "rooms/recognition.h"
#include "tiles/loop_doorbell.h"
#include "tiles/thread_desktop.h"

namespace selvanite::hud {
namespace {

using desktop::WindowId;

std::optional<shell::Bounds> bounds_of(const std::optional<desktop::Rect>& rect) {
  if (!rect) return std::nullopt;
  return shell::Bounds{rect->x, rect->y, rect->width, rect->height};
}

tiles::Doorbell& tracking_doorbell() {
  static tiles::Doorbell doorbell;
  return doorbell;
}

// After a restack: the overlay now stands right above the anchor.
void restacked(std::vector<StackEntry>& stack, WindowId overlay, WindowId anchor) {
  const auto moved = std::find_if(stack.begin(), stack.end(), [&](const StackEntry& e) { return e.client == overlay; });
  if (moved == stack.end()) return;
  const StackEntry entry = *moved;
  stack.erase(moved);
  const auto at = std::find_if(stack.begin(), stack.end(), [&](const StackEntry& e) { return e.client == anchor; });
  stack.insert(at, entry);
}

}  // namespace

HudTracker::HudTracker(std::int32_t own_process) : m_own(own_process) {}

void HudTracker::tick(const shell::AppHandle& app, desktop::Desktop& desktop) {
  // Nothing on the screen changed since the last look: the tables and the stacking are as they
  // were, so the tick only follows the cursor and the foreground.
  const bool look = m_changed || ++m_quiet_ticks >= full_look_ticks;
  run(app, desktop, Pass{look, look, true});
}

void HudTracker::follow(const shell::AppHandle& app, desktop::Desktop& desktop) {
  run(app, desktop, Pass{true, false, false});
  m_changed = true;  // the stacking is looked at by the next tick
}

bool HudTracker::follow_frames(const shell::AppHandle& app, desktop::Desktop& desktop,
                               const std::vector<desktop::DesktopEvent>& events) {
  std::map<WindowId, desktop::Rect> frames;  // the latest rectangle of each top-level window
  for (const desktop::DesktopEvent& event : events) {
    if (event.kind != desktop::EventKind::restacked) continue;
    if (event.frame.width <= 0 || event.frame.height <= 0) return false;  // shown, hidden or gone
    frames[event.window] = event.frame;
  }
  // What each moved table's overlay becomes; all worked out before anything is done.
  struct Move {
    std::string label;
    WindowId table = desktop::no_window;
    WindowId overlay = desktop::no_window;
    desktop::Rect client;
    desktop::Rect frame;
    shell::Bounds target;
  };
  std::vector<Move> moves;
  std::set<WindowId> explained;  // windows whose change leaves the stacking as it was
  {
    const auto hud = lock_hud(app);
    for (const auto& [label, overlay] : hud->overlays) explained.insert(overlay.overlay_window);
    for (const auto& [label, overlay] : hud->overlays) {
      const auto framed = m_framed.find(overlay.table_window);
      if (framed == m_framed.end()) continue;
      const auto frame = frames.find(framed->second.top);
      if (frame == frames.end()) continue;
      const Framed& was = framed->second;
      const desktop::Rect& now = frame->second;
      if (now.width != was.frame.width || now.height != was.frame.height) return false;
      if (!overlay.shown || overlay.owned || !overlay.rect) return false;
      const desktop::Rect client{now.x + was.client.x - was.frame.x, now.y + was.client.y - was.frame.y,
                                 was.client.width, was.client.height};
      const shell::Bounds target = overlay_bounds(*bounds_of(client));
      const shell::Bounds held = overlay_bounds(*overlay.rect);
      // Only a move: a new size goes through the shell, which lays the page out again.
      if (target.width != held.width || target.height != held.height) return false;
      // The window manager raises a table with a change of its own that leaves it in place; a
      // frame that moved kept its place in the stacking.
      if (now.x != was.frame.x || now.y != was.frame.y) explained.insert(framed->second.top);
      moves.push_back(Move{label, overlay.table_window, overlay.overlay_window, client, now, target});
    }
  }
  for (const Move& move : moves) {
    if (!desktop.move_unmanaged(move.overlay, {move.target.x, move.target.y})) return false;
    m_guessed = true;
    m_framed[move.table] = Framed{m_framed[move.table].top, move.frame, move.client};
    auto hud = lock_hud(app);
    if (const auto found = hud->overlays.find(move.label); found != hud->overlays.end()) {
      found->second.rect = bounds_of(move.client);
    }
  }
  // Anything else may have changed the stacking: the next tick looks at it. (A whole look now
  // and then catches what this guessed wrong.)
  if (std::ranges::any_of(frames, [&](const auto& frame) { return !explained.contains(frame.first); })) {
    m_changed = true;
  }
  return true;
}

void HudTracker::screen_changed() { m_changed = true; }

std::optional<HudTracker::Unheard> HudTracker::unheard_of(const std::optional<desktop::WindowInfo>& info) {
  if (!info) return std::nullopt;
  return Unheard{info->title, info->visible, info->minimised, info->topmost};
}

void HudTracker::check_unheard(desktop::Desktop& desktop) {
  if (m_changed) return;
  if (m_guessed) {
    m_changed = true;
    return;
  }
  if (m_depends.empty()) return;
  const auto facts = desktop.facts_of(m_depends, desktop::Facts::title | desktop::Facts::state);
  for (std::size_t i = 0; i < m_depends.size(); ++i) {
    if (unheard_of(facts[i]) != m_depends_seen[i]) {
      m_changed = true;
      return;
    }
  }
}

// The windows in front of the rearmost shown table, with what the stacking walk asks of them.
// m_top_of gets each table's top-level window, m_floating the unmanaged windows that are neither
// tables nor overlays, m_depends what check_unheard is to read again.
std::vector<StackEntry> HudTracker::read_stack(desktop::Desktop& desktop, const std::vector<WindowId>& overlays,
                                               const std::vector<WindowId>& tables) {
  const std::vector<desktop::StackedWindow> order = desktop.stacking_order();
  m_top_of.clear();
  m_floating.clear();
  for (const desktop::StackedWindow& w : order) {
    const bool table = std::find(tables.begin(), tables.end(), w.client) != tables.end();
    if (table) m_top_of[w.client] = w.top;
    if (w.unmanaged && !table && std::find(overlays.begin(), overlays.end(), w.top) == overlays.end()) {
      m_floating.insert(w.top);
    }
  }
  std::size_t reach = 0;  // entries up to the rearmost table matter
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (std::find(tables.begin(), tables.end(), order[i].client) != tables.end()) reach = i + 1;
  }
  std::vector<WindowId> clients;
  clients.reserve(reach);
  for (std::size_t i = 0; i < reach; ++i) clients.push_back(order[i].client);
  const auto facts = desktop.facts_of(clients, desktop::Facts::title | desktop::Facts::state | desktop::Facts::process);
  const auto areas = desktop.shown_client_rects(clients);
  std::vector<StackEntry> stack(reach);
  for (std::size_t i = 0; i < reach; ++i) {
    StackEntry& e = stack[i];
    e.client = clients[i];
    if (e.client == desktop::no_window || !facts[i]) continue;
    const desktop::WindowInfo& info = *facts[i];
    e.own = info.process == m_own || std::find(overlays.begin(), overlays.end(), e.client) != overlays.end();
    // Another program's unmanaged window (a menu, a tooltip) floats above everything, as topmost
    // windows do.
    e.topmost = !e.own && (info.topmost || order[i].unmanaged);
    e.area = order[i].viewable ? areas[i] : std::nullopt;
    e.poker_table = info.title && !info.title->empty() &&
                    rooms::room_rule(rooms::exe_stem(info.executable), *info.title).has_value();
    if (!e.own) {
      m_depends.push_back(e.client);
      m_depends_seen.push_back(unheard_of(facts[i]));
    }
  }
  return stack;
}

void HudTracker::run(const shell::AppHandle& app, desktop::Desktop& desktop, Pass pass) {
  std::optional<desktop::Point> cursor;
  WindowId foreground = desktop::no_window;
  if (pass.foreground) {
    const desktop::Desktop::Glance glance = desktop.glance();
    if (glance.pointer) cursor = glance.pointer->at;
    foreground = glance.foreground;
    // A moving cursor is likely to move on: the loop rests only once it stayed put for a tick.
    m_settled = cursor == m_cursor;  // and until an overlay says otherwise below
    m_cursor = cursor;
  }

  std::vector<Entry> entries;
  {
    const auto hud = lock_hud(app);
    entries.reserve(hud->overlays.size());
    for (const auto& [label, overlay] : hud->overlays) {
      entries.push_back(Entry{label, overlay.table_window, overlay.overlay_window});
    }
  }
  std::erase_if(m_known, [&](const auto& known) {
    return std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.label == known.first; });
  });
  // A new overlay, one gone or one handed to another table: look at everything now.
  if (entries != m_looked_at) {
    pass.measure = true;
    pass.stack = pass.foreground;
  }
  if (pass.stack) {
    m_changed = false;
    m_guessed = false;
    m_quiet_ticks = 0;
    m_looked_at = entries;
    m_depends.clear();
    m_depends_seen.clear();
    // A table whose program sizes it changes after its frame, which the root's watch reports:
    // its own change wakes the loop as well.
    std::vector<WindowId> tables;
    tables.reserve(entries.size());
    for (const Entry& e : entries) tables.push_back(e.table);
    (void)desktop.follow_sizes(tables);
  }
  if (entries.empty()) {
    if (pass.stack) m_follows = desktop.follow_titles(m_depends);
    return;
  }

  // Every table's and overlay's client area in one batch.
  std::vector<std::optional<desktop::Rect>> areas;
  std::vector<StackEntry> stack;
  if (pass.measure) {
    std::vector<WindowId> measured;
    std::vector<WindowId> overlays;
    measured.reserve(3 * entries.size());  // tables, overlays, and the tables' known frames
    overlays.reserve(entries.size());
    for (const Entry& e : entries) measured.push_back(e.table);
    for (const Entry& e : entries) {
      measured.push_back(e.overlay);
      overlays.push_back(e.overlay);
    }
    // The tables' top-level windows too, for follow_frames.
    std::vector<std::size_t> framed;  // entries whose top-level window is known
    framed.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (const auto top = m_top_of.find(entries[i].table); top != m_top_of.end()) {
        measured.push_back(top->second);
        framed.push_back(i);
      }
    }
    areas = desktop.shown_client_rects(measured);
    m_framed.clear();
    for (std::size_t k = 0; k < framed.size(); ++k) {
      const std::size_t i = framed[k];
      const auto& client = areas[i];
      const auto& frame = areas[2 * entries.size() + k];
      if (client && frame) m_framed[entries[i].table] = Framed{m_top_of[entries[i].table], *frame, *client};
    }
    std::vector<WindowId> shown_tables;
    std::vector<WindowId> hidden_tables;
    shown_tables.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      (areas[i] ? shown_tables : hidden_tables).push_back(entries[i].table);
    }
    if (pass.stack && !shown_tables.empty()) stack = read_stack(desktop, overlays, shown_tables);
    // A hidden table comes back with a map or a restack that the watches report, unless the
    // window manager shows it by its state alone.
    if (pass.stack && !hidden_tables.empty()) {
      const auto facts = desktop.facts_of(hidden_tables, desktop::Facts::title | desktop::Facts::state);
      for (std::size_t i = 0; i < hidden_tables.size(); ++i) {
        m_depends.push_back(hidden_tables[i]);
        m_depends_seen.push_back(unheard_of(facts[i]));
      }
    }
    if (pass.stack) m_follows = desktop.follow_titles(m_depends);
  }

  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    const auto window = app.get_window(entry.label);
    if (!window) continue;
    Known& known = m_known[entry.label];
    // The GDK scale factor stands for the DPI: it is the same for a window's whole life on X11.
    if (!known.scale) known.scale = window->scale_factor().value_or(0.0);
    const std::optional<shell::Bounds> table = pass.measure ? bounds_of(areas[i]) : std::nullopt;
    const std::optional<shell::Bounds> placed = pass.measure ? bounds_of(areas[entries.size() + i]) : std::nullopt;

    bool changed = false;
    bool was_shown = false;
    bool owned = false;
    bool was_active = false;
    const bool active = foreground != desktop::no_window && (foreground == entry.table || foreground == entry.overlay);
    {
      auto hud = lock_hud(app);
      const auto found = hud->overlays.find(entry.label);
      if (found == hud->overlays.end()) continue;
      Overlay& overlay = found->second;
      was_shown = overlay.shown;
      owned = overlay.owned;
      if (pass.measure && table) {
        changed = overlay.rect != table || placed != overlay_bounds(*table);
        overlay.rect = table;
      } else if (pass.measure) {
        overlay.rect.reset();
        if (overlay.shown && !overlay.owned) overlay.shown = false;
      }
      overlay.scale = *known.scale;
      was_active = overlay.active;
      if (pass.foreground) overlay.active = active;
    }
    if (pass.foreground && active != was_active) (void)app.emit_to(entry.label, "hud-active", active);

    if (pass.measure && table) {
      if (!stack.empty()) {
        const auto anchor = stack_target(stack, entry.table, entry.overlay, *table);
        if (!anchor) {
          known.asked_above = desktop::no_window;
          known.unheeded = 0;
        } else {
          known.unheeded = known.asked_above == *anchor ? std::min(known.unheeded + 1, unheeded_restacks) : 0;
          known.asked_above = *anchor;
          // Asked in vain that often, the overlay stays where the window manager keeps it until
          // it stands in place or belongs above another window.
          if (known.unheeded < unheeded_restacks && desktop.restack_above(entry.overlay, *anchor)) {
            restacked(stack, entry.overlay, *anchor);
          }
        }
      }
    } else if (pass.measure && was_shown && !owned) {
      (void)window->hide();
    }

    if (table && changed) {
      shell::Bounds target = overlay_bounds(*table);
      target.width = std::max(1, target.width);
      target.height = std::max(1, target.height);
      // A shown overlay that keeps its size (its table dragged) is moved on this thread's own
      // connection: through the toolkit it would wait for the event-loop thread at every step.
      const bool moves_only = was_shown && placed && placed->width == target.width && placed->height == target.height;
      if (!moves_only || !desktop.move_unmanaged(entry.overlay, {target.x, target.y})) {
        (void)window->set_physical_bounds(target);
      }
      {
        auto hud = lock_hud(app);
        const auto found = hud->overlays.find(entry.label);
        if (found == hud->overlays.end()) continue;
        found->second.shown = true;
      }
      if (!was_shown) (void)window->show();
    }

    if (pass.foreground) click_through(app, *window, entry, cursor);
  }
}

void HudTracker::click_through(const shell::AppHandle& app, const shell::Window& window, const Entry& entry,
                               std::optional<desktop::Point> cursor) {
  bool switched = false;
  bool interactive = false;
  bool out = false;
  std::vector<shell::Bounds> shape;
  std::optional<std::vector<shell::Bounds>> drawn;
  {
    auto hud = lock_hud(app);
    const auto found = hud->overlays.find(entry.label);
    if (found == hud->overlays.end()) return;
    Overlay& overlay = found->second;
    const bool over = overlay.rect && cursor && !overlay.panels.empty() &&
                      over_panel(*overlay.rect, overlay.scale, overlay.panels, *cursor);
    interactive = over || overlay.drag;
    if (interactive) {
      overlay.out_ticks = 0;
    } else if (overlay.out_ticks < 255) {
      ++overlay.out_ticks;
    }
    switched = overlay.click_through == interactive;
    overlay.click_through = !interactive;
    if (overlay.drag || (!interactive && overlay.out_ticks < hud_out_tick)) m_settled = false;
    if (overlay.rect) drawn = input_shape(overlay.panels, overlay.scale, overlay_bounds(*overlay.rect));
    if (interactive && drawn) shape = *drawn;
    out = overlay.out_ticks == hud_out_tick;
  }
  // The input shape is the click-through: empty lets every click reach the table; while the
  // overlay is interactive it is the panels, applied again when they change.
  Known& known = m_known[entry.label];
  if (!interactive) shape.clear();
  if (switched || (interactive && known.shape != shape)) {
    if (window.set_input_region(shape)) known.shape = shape;
  }
  // The panels are all the overlay draws that counts: where no compositing manager shows the
  // rest clear, the shell keeps the window to them, so that the table shows between them.
  if (drawn && known.drawn != drawn) {
    if (window.set_drawn_region(*drawn)) known.drawn = std::move(drawn);
  }
  if (out) (void)app.emit_to(entry.label, "hud-out", nullptr);
}

void HudTracker::take_changes(const shell::AppHandle& app, desktop::Desktop& desktop) {
  std::vector<desktop::DesktopEvent> events = desktop.take_events();
  // Another program's unmanaged window (a menu, the window manager's position pop-up during a
  // drag) floats above everything: its changes neither move a table nor ask for a restack.
  std::erase_if(events, [&](const desktop::DesktopEvent& event) {
    return event.kind == desktop::EventKind::restacked && floats(event.window);
  });
  bool others = false;
  bool any = false;
  bool retitled = false;
  bool resized = false;
  {
    const auto hud = lock_hud(app);
    for (const desktop::DesktopEvent& event : events) {
      retitled = retitled || event.kind == desktop::EventKind::retitled;
      resized = resized || event.kind == desktop::EventKind::resized;
      if (event.kind != desktop::EventKind::restacked) continue;
      any = true;
      others = others || std::none_of(hud->overlays.begin(), hud->overlays.end(), [&](const auto& overlay) {
                 return overlay.second.overlay_window == event.window;
               });
    }
  }
  // A table sized or moved within its frame is measured again, whatever its frame did: the frame
  // may have changed before it, and been measured around the table's old size.
  if (resized) {
    follow(app, desktop);
  } else if (others) {
    if (!follow_frames(app, desktop, events)) follow(app, desktop);
  } else if (any) {
    screen_changed();
  }
  // A new title or state of a window the last look depended on: looked at when it is one that
  // matters (a change of focus sets a state that does not).
  if (retitled) check_unheard(desktop);
}

void wake_tracking() { tracking_doorbell().ring(); }

namespace {

constexpr desktop::Watch awake_watch = desktop::Watch::structure | desktop::Watch::foreground;

// Sleeps until something the tracker follows changes, or for longest_rest. The pointer's moves are
// watched only meanwhile: awake, the ticks read the pointer anyway, and a move would wake the
// thread for nothing.
void rest(HudTracker& tracker, const shell::AppHandle& app, desktop::Desktop& desktop) {
  if (!desktop.watch(awake_watch | desktop::Watch::motion)) return;
  // A move between the last tick's look and the watch would go unheard.
  const auto pointer = desktop.pointer();
  const bool moved = (pointer ? std::optional(pointer->at) : std::nullopt) != tracker.cursor();
  // A rest that nothing ends goes on without a tick: the foreground and the cursor are watched,
  // so a tick would find them as they were. What no event reports is read again at each wake-up,
  // and the whole screen looked at after as many quiet wake-ups as ticks between whole looks.
  // Where the desktop reports those changes too, they are read once (a change while the
  // following began went unreported) and the rest lasts until the whole look.
  bool woken = moved;
  for (int quiet = 1; !woken; ++quiet) {
    const bool followed = tracker.follows_titles() && quiet > 1;
    woken = tracking_doorbell().nap(&desktop, followed ? longest_rest * (full_look_ticks - 1) : longest_rest);
    if (woken) break;
    if (followed || quiet >= full_look_ticks) {
      tracker.screen_changed();
      break;
    }
    tracker.check_unheard(desktop);
    if (!tracker.at_rest()) break;
  }
  (void)desktop.watch(awake_watch);
  tracker.take_changes(app, desktop);
}

}  // namespace

void hud_track_thread(const shell::AppHandle& app) {
  HudTracker tracker(static_cast<std::int32_t>(::getpid()));
  desktop::Desktop* watched = nullptr;
  bool reported = false;
  auto next = std::chrono::steady_clock::now() + track_period;
  for (;;) {
    try {
      auto desktop = tiles::thread_desktop();
      if (!desktop) {
        if (!reported) log_error("HUD tracking: no desktop", desktop.error());
        reported = true;
        std::this_thread::sleep_for(track_period);
        continue;
      }
      reported = false;
      desktop::Desktop& d = **desktop;
      if (watched != &d) watched = d.watch(awake_watch) ? &d : nullptr;
      // Unwatched, every tick looks at the whole screen.
      if (watched == nullptr) tracker.screen_changed();
      const auto now = std::chrono::steady_clock::now();
      if (now < next) {
        if (watched != nullptr && d.wait_for_events(std::chrono::ceil<std::chrono::milliseconds>(next - now))) {
          tracker.take_changes(app, d);
          continue;
        }
        std::this_thread::sleep_until(next);  // a desktop that cannot wait answers at once
      }
      next = std::chrono::steady_clock::now() + track_period;
      tracker.tick(app, d);
      // Woken from a rest later than the next tick was due, the loop ticks at once.
      if (watched != nullptr && tracker.at_rest()) rest(tracker, app, d);
    } catch (const std::exception& error) {
      log_error("HUD tracking: a tick failed", error.what());
      next = std::chrono::steady_clock::now() + track_period;
    } catch (...) {
      log_error("HUD tracking: a tick failed", "unknown failure");
      next = std::chrono::steady_clock::now() + track_period;
    }
  }
}

}  // namespace selvanite::hud
