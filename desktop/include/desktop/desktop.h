#pragma once
// The player's desktop as table management sees it: top-level windows front to back, monitors,
// the pointer, screen pixels, and the few requests the program makes of windows (move, raise,
// restack, focus). One interface; the X11 implementation is in "desktop/x11.h", the in-memory one
// for unit tests in "desktop/memory.h".
//
// Threading: a Desktop object is owned by one thread and used only on it (an X connection belongs
// to one thread). Each thread that looks at windows makes its own (connect_x11 per thread).
// MemoryDesktop is the exception: it locks internally so several threads of a test can share it.
//
// Windows come and go at any moment: a window that vanished between two calls is normal. Every
// query then answers "none" (std::nullopt, no_window, false or an empty text); nothing fails loudly.
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace desktop {

// A top-level window: on X11 the client window id (not the window manager's frame). Logged with
// selvanite::hex ("0x" and lower-case hexadecimal).
using WindowId = std::uint64_t;
inline constexpr WindowId no_window = 0;

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Screen pixels; x and y are negative on monitors left of or above the origin.
struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;

  // Left and top edges inside, right and bottom edges outside.
  [[nodiscard]] constexpr bool contains(Point p) const {
    return p.x >= x && p.y >= y && static_cast<std::int64_t>(p.x) < static_cast<std::int64_t>(x) + width &&
           static_cast<std::int64_t>(p.y) < static_cast<std::int64_t>(y) + height;
  }
};

// JSON form of a rectangle: [x, y, width, height].
void to_json(nlohmann::json& json, const Rect& rect);

// Where a minimised window reports itself, as Windows does (left and top -32000).
inline constexpr Rect minimised_frame{-32000, -32000, 160, 28};

// One attached monitor.
struct Monitor {
  std::string name;  // the device name (XRandR monitor name); the key of per-monitor settings
  Rect rect;         // the whole monitor
  Rect work;         // the monitor less docked bars (struts)
  bool primary = false;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// One top-level window at one moment; a copy that nothing updates.
struct WindowInfo {
  WindowId id = no_window;
  // The title; none when it is empty or cannot be read. Invalid UTF-8 reads as U+FFFD.
  std::optional<std::string> title;
  WindowId owner = no_window;  // the window it belongs to (a dialog's main window), or none
  // Shown to the player: a minimised window is still visible; a withdrawn one is not.
  bool visible = false;
  bool minimised = false;
  bool maximised = false;    // maximised in either direction, or full-screen
  bool topmost = false;      // kept above ordinary windows
  Rect frame;                // the outer rectangle with decorations; minimised_frame while minimised
  Rect normal;               // the frame when shown normally: while minimised, the one it comes back to
  std::int32_t process = 0;  // the owning process id; 0 when unknown
  // The executable of the owning process as a path text: a Linux path, or for a program that
  // runs under Wine the Windows path it was started as ("C:\\...\\PokerStars.exe"); the window
  // class name as a last resort; empty when unknown.
  std::string executable;
  friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// Which facts of windows a listing reads; combine with |. On X11 each fact costs the server one
// or more requests per window, so a listing of many windows asks only for what it uses. Facts not
// asked for keep WindowInfo's defaults (no title, no owner, not visible, empty frame, no process).
enum class Facts : unsigned {
  title = 1,
  owner = 2,
  state = 4,     // visible, minimised, maximised, topmost
  frame = 8,     // reads the state too (a minimised window has minimised_frame)
  process = 16,  // process and executable
  all = 31,
};
[[nodiscard]] constexpr Facts operator|(Facts a, Facts b) {
  return static_cast<Facts>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
[[nodiscard]] constexpr bool has(Facts set, Facts one) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}

// One top-level window of the screen as the server stacks it, managed by the window manager or not.
struct StackedWindow {
  // The window at the top of the tree: the window manager's frame around a managed window, or an
  // unmanaged window itself.
  WindowId top = no_window;
  // The application's window: the managed window inside the frame, or the unmanaged window
  // itself; no_window for a frame that holds no application window.
  WindowId client = no_window;
  bool unmanaged = false;  // placed by its program alone (pop-ups, menus, overlays); never framed
  bool viewable = false;   // mapped: shown on the current desktop, not minimised
  friend bool operator==(const StackedWindow&, const StackedWindow&) = default;
};

// The pointer: where it is and what is held down now.
struct PointerState {
  Point at;
  bool left = false;
  bool middle = false;
  bool right = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool super = false;
  friend bool operator==(const PointerState&, const PointerState&) = default;
};

// Screen pixels of a rectangle, row by row from the top, each 0x00RRGGBB.
struct Pixels {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> rgb;

  // The colour at (x, y) inside the rectangle read.
  [[nodiscard]] std::uint32_t at(std::int32_t x, std::int32_t y) const {
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// What happened on the desktop, translated at the edge into a few domain events.
enum class EventKind : std::uint8_t {
  flash,            // a window asks for attention (urgency / demands-attention turned on)
  move_size_start,  // the player started moving or sizing a window
  move_size_end,    // ... and let go
  key,              // a key went down or up anywhere (raw input), or a held key press
  button,           // a mouse button went down or up anywhere (raw input), or a held button press
  restacked,        // a top-level window moved, changed size or stacking, or was shown or hidden
  // Something that the watches of changes follow changed: the window in front, a mouse button or
  // the pointer's place. At most one waits.
  changed,
  // The title or the state (minimised, kept on top...) of a window named to follow_titles changed;
  // reported while Watch::structure is on. At most one per window waits.
  retitled,
  // A window named to follow_sizes was given a new size or place by the window system (not a
  // notice that its frame moved); reported while Watch::structure is on. At most one per window
  // waits.
  resized,
};

struct DesktopEvent {
  EventKind kind = EventKind::flash;
  WindowId window = no_window;  // flash, move/size: the window concerned; restacked: the top-level
                                // window (a frame or an unmanaged window, as StackedWindow::top);
                                // retitled, resized: the window followed
  // key: the Windows virtual-key code of the key (VK_*, by its place on a US keyboard; 0 for a key
  // without one); button: 1 left, 2 middle, 3 right.
  std::uint32_t code = 0;
  bool down = false;      // key, button: pressed rather than released
  Point at;               // button: the pointer on the screen
  bool injected = false;  // key, button: synthesised by a program rather than typed
  // key, button: a press held by hold_input, waiting for settle(held, ...); 0 for input that is
  // only observed. Every press is observed once; a held one is reported a second time, held.
  std::uint64_t held = 0;
  // key, button: the window system's time of the input in milliseconds; the observed press and
  // its held report carry the same time.
  std::uint32_t time = 0;
  // move_size_start: the window's frame as it was before the move began (the event is seen once
  // the window has started to move); empty when unknown. restacked: the top-level window's new
  // place and size inside its border, as shown_client_rects measures it, when it moved or changed
  // size or stacking; empty when it was shown, hidden or destroyed.
  Rect frame;
  friend bool operator==(const DesktopEvent&, const DesktopEvent&) = default;
};

// Which events watch() turns on; combine with |.
enum class Watch : unsigned {
  none = 0,
  flashes = 1,
  move_size = 2,
  input = 4,
  structure = 8,  // restacked
  // Changes, each reported as EventKind::changed: of the window in front (foreground()), of the
  // mouse buttons held, of the pointer's place. A loop that looks at these on a tick can sleep
  // until one comes (or a window is restacked) instead of ticking while nothing changes.
  foreground = 16,
  buttons = 32,
  motion = 64,
  // The pointer crossed into another top-level window or onto the bare desktop, whatever moved
  // it: a warp or a program's absolute motion makes no raw motion, but it crosses windows.
  crossing = 128,
};
[[nodiscard]] constexpr Watch operator|(Watch a, Watch b) {
  return static_cast<Watch>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
[[nodiscard]] constexpr bool has(Watch set, Watch one) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}

// One move of several asked at once: the window's frame is to have this rectangle.
struct MoveRequest {
  WindowId window = no_window;
  Rect frame;
  friend bool operator==(const MoveRequest&, const MoveRequest&) = default;
};

// What became of a move asked with move_and_settle.
enum class MoveOutcome : std::uint8_t {
  refused,  // the window is gone, or refused the move
  applied,  // the window manager has given the window its new frame (or it had it already)
  pending,  // accepted, but not seen applied within the wait
};

// A mouse message posted to a window (not typed by the player).
enum class MouseMessage : std::uint8_t { move, left_down, left_up };

class Desktop {
 public:
  virtual ~Desktop() = default;
  Desktop() = default;
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // --- Windows ---

  // Every top-level window the window manager handles, front to back in the stacking order,
  // with the facts asked for. One call reads all windows at once (batched).
  [[nodiscard]] virtual std::vector<WindowInfo> windows(Facts facts) = 0;
  [[nodiscard]] std::vector<WindowInfo> windows() { return windows(Facts::all); }
  // The facts of chosen windows in one batch, in their order; none for a window that is gone.
  // (A listing of everything without frames, then the frames of the few windows that matter, is
  // the cheap way to find tables among many windows.)
  [[nodiscard]] virtual std::vector<std::optional<WindowInfo>> facts_of(std::span<const WindowId> windows,
                                                                        Facts facts) = 0;
  // One window; none when it is gone.
  [[nodiscard]] virtual std::optional<WindowInfo> window(WindowId window) = 0;
  [[nodiscard]] virtual bool exists(WindowId window) = 0;
  [[nodiscard]] virtual std::optional<std::string> title(WindowId window) = 0;
  [[nodiscard]] virtual WindowId owner(WindowId window) = 0;
  // The executable path text as in WindowInfo; empty when unknown or gone.
  [[nodiscard]] virtual std::string executable(WindowId window) = 0;
  // The frame rectangle as in WindowInfo; none when gone.
  [[nodiscard]] virtual std::optional<Rect> frame(WindowId window) = 0;
  // The client area (inside the decorations) on the screen; none when gone or minimised.
  [[nodiscard]] virtual std::optional<Rect> client_rect(WindowId window) = 0;
  // The top-level window under a screen point (the front one there), or no_window.
  [[nodiscard]] virtual WindowId window_at(Point point) = 0;
  // The window that has the keyboard (the active window), or no_window.
  [[nodiscard]] virtual WindowId foreground() = 0;

  // Every top-level window front to back as the server stacks them, unmanaged ones included
  // (windows() lists the managed ones only, in the window manager's order).
  [[nodiscard]] virtual std::vector<StackedWindow> stacking_order() = 0;
  // For each window, its client area on the screen while the player can see it: none when it is
  // gone, withdrawn, minimised or not viewable (unmapped, as on another virtual desktop). One batch.
  [[nodiscard]] virtual std::vector<std::optional<Rect>> shown_client_rects(std::span<const WindowId> windows) = 0;

  // Follows owners up to the top: the window itself when it has no owner; no_window when gone.
  [[nodiscard]] WindowId root_owner(WindowId window);

  // --- Monitors, pointer, pixels ---

  // The attached monitors in the system's order.
  [[nodiscard]] virtual std::vector<Monitor> monitors() = 0;
  // none when the pointer cannot be read.
  [[nodiscard]] virtual std::optional<PointerState> pointer() = 0;
  // The pointer and the window in front read together, for a loop that follows both: one wait
  // on the window system rather than two.
  struct Glance {
    std::optional<PointerState> pointer;
    WindowId foreground = no_window;
  };
  [[nodiscard]] virtual Glance glance() { return Glance{pointer(), foreground()}; }
  // The screen's pixels in a rectangle (as shown: all windows composed). An error when the
  // rectangle is empty or reaches outside the screen.
  [[nodiscard]] virtual selvanite::Result<Pixels> read_pixels(Rect area) = 0;
  // What a window itself shows in rectangles of the screen, whatever lies above it there (other
  // windows, this program's own overlays among them): per rectangle, what read_pixels would give
  // were the window in front. A rectangle not wholly on the window, and every rectangle where the
  // window's own image cannot be had, reads the screen as shown.
  [[nodiscard]] virtual std::vector<selvanite::Result<Pixels>> read_window_pixels(WindowId window,
                                                                                  std::span<const Rect> areas) = 0;

  // --- Requests to windows ---

  // Restores a minimised or maximised window without activating it, then gives its frame this
  // rectangle without a change of stacking order or activation. Whether the request was accepted
  // (false: the window is gone or refused); the window manager applies it asynchronously.
  virtual bool move_resize(WindowId window, Rect frame) = 0;
  // move_resize for each request in order, then a wait (at most `wait` in all, after the last
  // request) until the window manager has applied every accepted move, so that what is read
  // afterwards shows them. Per request, in order; with no wait, every accepted move is pending.
  virtual std::vector<MoveOutcome> move_and_settle(std::span<const MoveRequest> moves,
                                                   std::chrono::milliseconds wait) = 0;
  // Brings the window to the front of the ordinary windows without giving it the keyboard.
  virtual bool raise_no_focus(WindowId window) = 0;
  // Places the window just behind `after` in the stacking order (front to back: after, window),
  // without activation, as Windows' "insert after" does.
  virtual bool insert_after(WindowId window, WindowId after) = 0;
  // Activates the window (front, keyboard). Whether it became the foreground window; a minimised
  // window is restored first.
  virtual bool focus(WindowId window) = 0;
  // Makes `owner` the owner of `window` (a dialog or overlay of it), or clears it with no_window.
  virtual bool set_owner(WindowId window, WindowId owner) = 0;
  // Stacks an overlay right in front of `anchor` (in front of its frame when it has one). Whether
  // the request was sent: false when either window is gone. An overlay that the window manager
  // does not manage is stacked at once; one that it manages (see lifts_unmanaged) is stacked by a
  // request to the manager, which keeps it above the window it is transient for.
  virtual bool restack_above(WindowId window, WindowId anchor) = 0;
  // Whether the window manager running now stacks every window that it does not manage above all
  // those it does, so that an overlay must be a window it manages (transient for its table) to
  // stay below the windows in front of its table.
  [[nodiscard]] virtual bool lifts_unmanaged() { return false; }
  // Moves an unmanaged window (an overlay) at once: no window manager stands between, and the
  // request goes out on this connection rather than through the toolkit that built the window.
  // Whether it was sent: false for an id that is no window of this desktop.
  virtual bool move_unmanaged(WindowId window, Point at) = 0;

  // --- Events and posted input (later work: may answer "not yet") ---

  // Turns on delivery of these kinds of events to take_events(); replaces the previous set.
  virtual selvanite::Result<void> watch(Watch what) = 0;
  // Reports changes of the titles and states of these windows as EventKind::retitled from now on,
  // instead of those of the windows named before (none: no window). Whether this desktop can:
  // where it cannot, a caller that needs them reads them again now and then.
  virtual bool follow_titles(std::span<const WindowId> windows) {
    (void)windows;
    return false;
  }
  // Reports the sizes and places that these windows are given as EventKind::resized from now on,
  // instead of those of the windows named before (none: no window). A window that the window
  // manager frames changes inside its frame, and the frame's own change (restacked) may come
  // before it: a client that sizes itself has its frame sized first and itself a moment later.
  // Whether this desktop can.
  virtual bool follow_sizes(std::span<const WindowId> windows) {
    (void)windows;
    return false;
  }
  // The events that arrived since the last call, oldest first; never blocks.
  [[nodiscard]] virtual std::vector<DesktopEvent> take_events() = 0;
  // Blocks until an event is pending or the time is up; whether one is pending.
  virtual bool wait_for_events(std::chrono::milliseconds timeout) = 0;
  // Posts a mouse message to the window at a screen point (converted to the window's own
  // coordinates), as a program would rather than the player.
  virtual selvanite::Result<void> post_mouse(WindowId window, MouseMessage message, Point screen) = 0;
  // Makes a wait_for_events in progress, or the next one, return at once. The one call that any
  // thread may make.
  virtual void wake() = 0;

  // --- Holding the player's input (needs Watch::input) ---

  // While on, key and button presses are held before they reach any window and reported as held
  // events; later input waits behind a held press until it is settled. Off lets go of everything
  // held. Hold only for short spans: the desktop lets go by itself 1 s after the last call with
  // true, and passes on a press left unsettled for a quarter of a second. Holding is in force
  // when a successful call with true returns.
  virtual selvanite::Result<void> hold_input(bool on) = 0;
  // A held press goes on to its window (pass) or is dropped. A dropped button press takes what
  // follows up to the release of the buttons with it, so that no window sees a release without
  // its press; a dropped key press's release goes on. Unknown or already settled: nothing.
  virtual void settle(std::uint64_t held, bool pass) = 0;
};

}  // namespace desktop
