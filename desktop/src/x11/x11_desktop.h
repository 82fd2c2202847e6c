#pragma once
// The X11 desktop: EWMH for windows and requests, XRandR for monitors, the root window for pixels.
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "desktop/desktop.h"
#include "desktop/geometry.h"
#include "x11/connection.h"
#include "x11/move_watch.h"

namespace desktop::x11 {

class X11Desktop final : public Desktop {
 public:
  explicit X11Desktop(std::unique_ptr<Connection> connection);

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
  [[nodiscard]] std::vector<Monitor> monitors() override;
  [[nodiscard]] std::optional<PointerState> pointer() override;
  [[nodiscard]] selvanite::Result<Pixels> read_pixels(Rect area) override;
  bool move_resize(WindowId window, Rect frame) override;
  bool raise_no_focus(WindowId window) override;
  bool insert_after(WindowId window, WindowId after) override;
  bool focus(WindowId window) override;
  bool set_owner(WindowId window, WindowId owner) override;
  selvanite::Result<void> watch(Watch what) override;
  [[nodiscard]] std::vector<DesktopEvent> take_events() override;
  bool wait_for_events(std::chrono::milliseconds timeout) override;
  selvanite::Result<void> post_mouse(WindowId window, MouseMessage message, Point screen) override;

 private:
  [[nodiscard]] std::optional<WindowInfo> read_one(WindowId window, Facts facts);
  // Reads every event that has arrived and turns the watched ones into desktop events.
  void pump();
  // Waits (at most `timeout`) until `done` holds, checking again whenever a property of `window`
  // changes. Whether it holds in the end.
  bool await(xcb_window_t window, std::chrono::milliseconds timeout, const std::function<bool()>& done);
  // Asks the window manager to give the frame this rectangle, given the decorations around it.
  void send_move_resize(xcb_window_t window, Rect target, Insets decorations);
  [[nodiscard]] Insets read_extents(xcb_window_t window);
  void select_properties(xcb_window_t window, bool on);
  [[nodiscard]] bool attention_of(xcb_window_t window);
  void follow_clients();
  // Moves and resizes: the root window's children with their geometries now.
  [[nodiscard]] std::map<xcb_window_t, Rect> read_tops();
  // A child of the root window has this geometry now: perhaps the start of the player's move.
  void on_configured(xcb_window_t top, Rect geometry);
  // The managed window inside a top-level window (itself, or a child of a window manager frame).
  [[nodiscard]] WindowId client_in(xcb_window_t top);

  std::unique_ptr<Connection> m_connection;
  Connection& m_c;
  Watch m_watch = Watch::none;
  std::map<xcb_window_t, bool> m_attention;  // watched clients: whether each asks for attention
  std::vector<DesktopEvent> m_events;
  std::optional<RawButtons> m_raw_buttons;  // opened at the first watch of moves
  MoveTracker m_moves;
};

}  // namespace desktop::x11
