#pragma once
// The tracking loop: every 100 ms, each overlay is laid over its table's client area grown by the
// spill, kept just above its table in the stacking order, hidden while its table is not shown,
// told when its table (or itself) comes to the front ("hud-active"), and let through by the mouse
// except over its panels or during a panel drag ("hud-out" on the third tick away from them).
// Between ticks, a change of a top-level window (a table dragged, raised, minimised) or of a table
// within its frame (sized by its program) places and stacks the overlays at once. Once nothing is left to settle the
// loop sleeps until something it follows changes: a top-level window, the foreground, the pointer, or the HUD's own
// records.
//
// Window work goes through the shell (show, hide, bounds, input shape) and, for the tables, through
// the desktop layer on this thread's own connection; the HudState lock is held only to copy and
// write the records, never across a window call or an event.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "hud/hud_state.h"
#include "hud/z_order.h"
#include "shell/app.h"

namespace selvanite::hud {

inline constexpr std::chrono::milliseconds track_period{100};
inline constexpr std::uint8_t hud_out_tick = 3;
// A tick looks at the whole screen (tables, stacking) after a change of a top-level window, and
// at least this often; a rest after as many quiet wake-ups.
inline constexpr int full_look_ticks = 10;
// At rest the loop still wakes this often, in case a change went unheard (a title that turns a
// window into a table): see check_unheard. Where the desktop reports those changes, it wakes once
// after a whole look and then only for the next one.
inline constexpr std::chrono::seconds longest_rest{2};
// Looks in a row that may find an overlay out of place right after it was restacked above the same
// window, before the loop stops asking: a window manager that puts it elsewhere each time (one
// that lifts every window it does not manage) would otherwise have it restacked at every look.
inline constexpr int unheeded_restacks = 3;

class HudTracker {
 public:
  // `own_process`: the windows of this process never cap an overlay nor anchor it.
  explicit HudTracker(std::int32_t own_process);

  // One tick: the foreground and click-through; placement and stacking too when the screen
  // changed since the last look, or once every full_look_ticks.
  void tick(const shell::AppHandle& app, desktop::Desktop& desktop);
  // Placement alone, at once after top-level windows changed between ticks (a dragged table);
  // the next tick looks at the stacking.
  void follow(const shell::AppHandle& app, desktop::Desktop& desktop);
  // follow without asking the window system: the tables' new places are worked out from their
  // top-level windows' new rectangles in the events. False, with nothing done, when the events do
  // not tell enough (a table never measured in its frame, a new size, a window shown or hidden).
  bool follow_frames(const shell::AppHandle& app, desktop::Desktop& desktop,
                     const std::vector<desktop::DesktopEvent>& events);
  // What the changes seen between ticks ask: a top-level window moved by someone else is followed
  // at once, and so is a table that was sized or moved within its frame (its frame's change may
  // have come first and been measured around the table's old size); the overlays' own moves (the
  // loop made them) and the other changes are looked at by the next tick.
  void take_changes(const shell::AppHandle& app, desktop::Desktop& desktop);
  // A top-level window changed (or changes cannot be watched): the next tick looks at everything.
  void screen_changed();
  // After a rest that nothing ended: the watches report every move, resize, restack, showing and
  // hiding of a top-level window, but not a new title or state of a window (a title that turns a
  // window in front of a table into a table moves the overlay's anchor). Reads the titles and
  // states of the windows the last whole look depended on, in one batch; when any changed, or
  // when a dragged table was followed from its events alone since, the next tick looks at
  // everything.
  void check_unheard(desktop::Desktop& desktop);
  // Whether the desktop reports the changes that check_unheard reads (EventKind::retitled) of the
  // windows the last whole look depended on.
  [[nodiscard]] bool follows_titles() const { return m_follows; }
  // Whether ticks would change nothing until something changes: the screen was looked at since it
  // last changed, the cursor stayed where the tick before saw it, and every overlay's
  // click-through has settled ("hud-out" sent, or the cursor on its panels) with no panel dragged.
  [[nodiscard]] bool at_rest() const { return !m_changed && m_settled; }
  // The cursor as the last tick read it.
  [[nodiscard]] std::optional<desktop::Point> cursor() const { return m_cursor; }
  // Whether the window was, at the last look at the stacking, another program's unmanaged window
  // (a menu, a pop-up): one that floats above everything.
  [[nodiscard]] bool floats(desktop::WindowId window) const { return m_floating.contains(window); }

 private:
  // What the loop remembers of an overlay window beyond its record.
  struct Known {
    std::optional<double> scale;                      // read from the shell when first seen
    std::optional<std::vector<shell::Bounds>> shape;  // the input shape last applied
    std::optional<std::vector<shell::Bounds>> drawn;  // the panels last told as where it draws
    // The window the overlay was last restacked above, while no look has found it in place since,
    // and how many looks in a row found it out of place above that same window afterwards.
    desktop::WindowId asked_above = desktop::no_window;
    int unheeded = 0;
  };
  // A table's client area within its top-level window (the window manager's frame), as measured
  // together: while the frame keeps its size, the client area keeps its place in it.
  struct Framed {
    desktop::WindowId top = desktop::no_window;
    desktop::Rect frame;
    desktop::Rect client;
  };
  struct Entry {
    std::string label;
    desktop::WindowId table = desktop::no_window;
    desktop::WindowId overlay = desktop::no_window;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  // What a pass does: measure the tables and place the overlays; stack them; follow the
  // foreground and the cursor.
  struct Pass {
    bool measure = false;
    bool stack = false;
    bool foreground = false;
  };

  // What no event reports of a window that a whole look depended on.
  struct Unheard {
    std::optional<std::string> title;
    bool visible = false;
    bool minimised = false;
    bool topmost = false;
    friend bool operator==(const Unheard&, const Unheard&) = default;
  };
  static std::optional<Unheard> unheard_of(const std::optional<desktop::WindowInfo>& info);

  void run(const shell::AppHandle& app, desktop::Desktop& desktop, Pass pass);
  std::vector<StackEntry> read_stack(desktop::Desktop& desktop, const std::vector<desktop::WindowId>& overlays,
                                     const std::vector<desktop::WindowId>& tables);
  void click_through(const shell::AppHandle& app, const shell::Window& window, const Entry& entry,
                     std::optional<desktop::Point> cursor);

  std::int32_t m_own;
  std::map<std::string, Known> m_known;
  std::vector<Entry> m_looked_at;                           // the overlays at the last whole look
  std::map<desktop::WindowId, desktop::WindowId> m_top_of;  // table → its top-level window, at the last whole look
  std::map<desktop::WindowId, Framed> m_framed;             // by table, at the last measure
  std::set<desktop::WindowId> m_floating;                   // see floats()
  // Other programs' windows in front of the rearmost shown table and the tables themselves, with
  // what the last whole look read of them; see check_unheard.
  std::vector<desktop::WindowId> m_depends;
  std::vector<std::optional<Unheard>> m_depends_seen;
  bool m_guessed = false;  // follow_frames placed an overlay since the last whole look
  bool m_follows = false;  // see follows_titles
  bool m_changed = true;
  bool m_settled = false;
  std::optional<desktop::Point> m_cursor;
  int m_quiet_ticks = 0;
};

// Wakes the tracking loop from its rest: an overlay came or went, or its panels or drag changed.
// Any thread.
void wake_tracking();

// The tracking thread's body: never returns.
void hud_track_thread(const shell::AppHandle& app);

}  // namespace selvanite::hud
