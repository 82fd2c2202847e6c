#pragma once
// The X11 desktop: EWMH for windows and requests, XRandR for monitors, the root window for pixels.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "desktop/desktop.h"
#include "desktop/geometry.h"
#include "x11/connection.h"
#include "x11/input_watch.h"
#include "x11/manager.h"
#include "x11/move_answers.h"
#include "x11/move_watch.h"
#include "x11/stacking.h"

namespace desktop::x11 {

class X11Desktop final : public Desktop {
 public:
  explicit X11Desktop(std::unique_ptr<Connection> connection);
  ~X11Desktop() override;

  using Desktop::windows;
  [[nodiscard]] std::vector<WindowInfo> windows(Facts facts) override;
  [[nodiscard]] std::vector<std::optional<WindowInfo>> facts_of(std::span<const WindowId> windows,
                                                                Facts facts) override;
  [[nodiscard]] std::optional<WindowInfo> window(WindowId window) override;
  [[nodiscard]] bool exists(WindowId window) override;
  [[nodiscard]] std::optional<std::string> title(WindowId window) override;
  [[nodiscard]] WindowId owner(WindowId window) override;
  [[nodiscard]] std::string executable(WindowId window) override;
  [[nodiscard]] std::optional<Rect> frame(WindowId window) override;
  [[nodiscard]] std::optional<Rect> client_rect(WindowId window) override;
  [[nodiscard]] WindowId window_at(Point point) override;
  [[nodiscard]] WindowId foreground() override;
  [[nodiscard]] std::vector<StackedWindow> stacking_order() override;
  [[nodiscard]] std::vector<std::optional<Rect>> shown_client_rects(std::span<const WindowId> windows) override;
  [[nodiscard]] std::vector<Monitor> monitors() override;
  [[nodiscard]] std::optional<PointerState> pointer() override;
  [[nodiscard]] Glance glance() override;
  [[nodiscard]] selvanite::Result<Pixels> read_pixels(Rect area) override;
  [[nodiscard]] std::vector<selvanite::Result<Pixels>> read_window_pixels(WindowId window,
                                                                          std::span<const Rect> areas) override;
  bool move_resize(WindowId window, Rect frame) override;
  std::vector<MoveOutcome> move_and_settle(std::span<const MoveRequest> moves, std::chrono::milliseconds wait) override;
  bool raise_no_focus(WindowId window) override;
  bool insert_after(WindowId window, WindowId after) override;
  bool focus(WindowId window) override;
  bool set_owner(WindowId window, WindowId owner) override;
  bool restack_above(WindowId window, WindowId anchor) override;
  [[nodiscard]] bool lifts_unmanaged() override;
  bool move_unmanaged(WindowId window, Point at) override;
  selvanite::Result<void> watch(Watch what) override;
  bool follow_titles(std::span<const WindowId> windows) override;
  bool follow_sizes(std::span<const WindowId> windows) override;
  [[nodiscard]] std::vector<DesktopEvent> take_events() override;
  bool wait_for_events(std::chrono::milliseconds timeout) override;
  selvanite::Result<void> post_mouse(WindowId window, MouseMessage message, Point screen) override;
  void wake() override;
  selvanite::Result<void> hold_input(bool on) override;
  void settle(std::uint64_t held, bool pass) override;

 private:
  [[nodiscard]] std::optional<WindowInfo> read_one(WindowId window, Facts facts);
  [[nodiscard]] xcb_get_property_cookie_t ask_active_window();
  // Reads every event that has arrived and turns the watched ones into desktop events.
  void pump();
  // A top-level window changed: a restacked event when the structure is watched.
  void note_restacked(const XEvent& event);
  // Reads the events as they arrive until `done` holds or the deadline passes; whether it holds.
  bool pump_until(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);
  // Waits (at most `timeout`) until `done` holds, checking again whenever a property of `window`
  // changes. Whether it holds in the end.
  bool await(xcb_window_t window, std::chrono::milliseconds timeout, const std::function<bool()>& done);
  // Windows sizes any top-level window as asked, whatever sizes it takes by hand; Wine gives a
  // table without a sizing border equal minimum and maximum sizes, which the window manager then
  // keeps to. Where the window's minimum and maximum sizes forbid this client size, makes them
  // admit it (Wine sets them again to the size it gets). Whether it changed them.
  bool free_size(xcb_window_t window, Rect client);
  // Restores a minimised window by activating it, then hands the keyboard back to the window
  // that had it: for a window manager that ignores the removal of the hidden state.
  void restore_by_activation(WindowId window);
  // Asks the window manager to give the frame this rectangle, given the decorations around it.
  void send_move_resize(xcb_window_t window, Rect target, Insets decorations);
  [[nodiscard]] Insets read_extents(xcb_window_t window);
  // Stacks a managed window against a sibling (none: all windows) by a request that the window
  // manager running honours, without activating it.
  void restack(xcb_window_t window, xcb_window_t sibling, std::uint32_t mode);
  void select_properties(xcb_window_t window, bool on);
  // What the watches need to hear of the root window itself.
  [[nodiscard]] static std::uint32_t root_mask(Watch watch);
  // Reports EventKind::changed for an event of a kind the watches of changes follow.
  void note_change(const XEvent& event);
  // Reports EventKind::retitled for a new title or state of a followed window.
  void note_retitled(const XEvent& event);
  // Reports EventKind::resized for a new size or place of a followed window.
  void note_resized(const XEvent& event);
  // Queues an event of this kind for the window unless one waits already.
  void push_once(EventKind kind, xcb_window_t window);
  // Makes `followed` the windows named, selecting the events of those that joined or left it.
  void refollow(std::set<xcb_window_t>& followed, std::span<const WindowId> windows);
  [[nodiscard]] bool attention_of(xcb_window_t window);
  void push_flash(xcb_window_t window);
  // A client's request to add, toggle or remove the demands-attention state of a watched client.
  void note_attention_request(const XClientMessageEvent& message);
  // Keeps the set of watched clients equal to the window manager's client list. A new client that
  // already asks for attention flashes when `announce` holds; without it (the watch just began)
  // it is taken as seen: a flash counts when it comes while flashes are watched.
  void follow_clients(bool announce);
  // Watches the pointer's crossings of the root and of each of its children (or stops).
  void follow_crossings(bool on);
  // Moves and resizes: the root window's children with their geometries now.
  [[nodiscard]] std::map<xcb_window_t, Rect> read_tops();
  // The child of the root window that button 1 has just gone down on; 0 when none.
  [[nodiscard]] xcb_window_t pressed_top();
  // The same with the managed window inside it and how its frame lies; none when it holds none.
  [[nodiscard]] Pressed pressed_window();
  [[nodiscard]] std::optional<Rect> top_geometry(xcb_window_t top);
  // A child of the root window has this geometry now: perhaps the start of the player's move.
  void on_configured(xcb_window_t top, Rect geometry);
  // The managed window inside a top-level window (itself, or a child of a window manager frame).
  [[nodiscard]] WindowId client_in(xcb_window_t top);

  std::unique_ptr<Connection> m_connection;
  Connection& m_c;
  Watch m_watch = Watch::none;
  std::map<xcb_window_t, bool> m_attention;  // watched clients: whether each asks for attention
  std::set<xcb_window_t> m_titled;           // see follow_titles
  std::set<xcb_window_t> m_sized;            // see follow_sizes
  std::set<xcb_window_t> m_crossed;          // root children whose crossings are watched
  std::vector<DesktopEvent> m_events;
  std::optional<RawPointer> m_raw_pointer;  // opened at the first watch of moves, buttons or motion
  MoveTracker m_moves;
  FrameClients m_frame_clients;
  MoveAnswers m_answers;  // the moves move_and_settle waits for
  ManagerSupport m_manager;
  std::unique_ptr<InputWatch> m_input;  // opened at the first watch of input
  int m_wake = -1;                      // an eventfd that wake() writes
};

}  // namespace desktop::x11
