#pragma once
// A desktop held in memory, for fast and deterministic tests of everything above the desktop
// layer: windows with titles, executables, owners, states and frames; stacking; monitors; the
// pointer; pixels; windows that refuse moves or focus or vanish mid-way; injected events. It
// records every request made of it. It locks internally, so several threads may share one.
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/geometry.h"

namespace desktop {

// A window of the memory desktop, as a test sets it up.
struct MemoryWindow {
  std::string title;  // raw bytes; empty reads as no title, invalid UTF-8 as U+FFFD
  std::string executable;
  std::int32_t process = 0;
  WindowId owner = no_window;
  bool visible = true;
  bool minimised = false;
  bool maximised = false;
  bool topmost = false;
  Rect frame;                  // the restored frame (kept while minimised)
  bool unmanaged = false;      // an overlay or pop-up: stacked and listed by stacking_order only
  bool other_desktop = false;  // on another virtual desktop: listed and visible, not viewable
  Insets decorations;
  bool refuses_move = false;   // move_resize answers false and changes nothing
  bool keeps_size = false;     // moves take its place and leave its size, as a client of one size
  bool refuses_focus = false;  // focus answers false and changes nothing
  // raise_no_focus answers true and changes nothing, as a window manager that ignores the request
  bool ignores_raise = false;
  // Accepts moves but applies them only at apply_late_moves(), as a window manager that is slow
  // to answer: a wait for them runs out.
  bool moves_late = false;
  std::optional<Rect> late_frame;  // the move accepted and not yet applied
};

// A request made of the memory desktop, as recorded.
struct MemoryRequest {
  enum class Kind : std::uint8_t {
    move_resize,
    raise_no_focus,
    insert_after,
    focus,
    set_owner,
    post_mouse,
    restack_above,
    move_unmanaged
  };
  Kind kind = Kind::move_resize;
  WindowId window = no_window;
  Rect rect;                                  // move_resize, move_unmanaged: the frame asked for
  WindowId other = no_window;                 // insert_after: the window in front; set_owner: the owner;
                                              // restack_above: the anchor
  MouseMessage message = MouseMessage::move;  // post_mouse
  Point at;                                   // post_mouse: the screen point
  bool accepted = false;
  friend bool operator==(const MemoryRequest&, const MemoryRequest&) = default;
};

class MemoryDesktop final : public Desktop {
 public:
  MemoryDesktop();

  // --- Setting the scene ---

  // Opens a window in front of the others (behind topmost windows unless it is topmost itself).
  // Ids are handed out from 0x100001 upwards.
  WindowId open(MemoryWindow window);
  void close(WindowId window);
  // Changes a window in place; nothing happens when it is gone.
  void edit(WindowId window, const std::function<void(MemoryWindow&)>& change);
  // The window vanishes after `queries` more reads or requests that name it (0: at the next).
  void vanish_after(WindowId window, int queries);
  // Replaces the stacking order (front to back); ids not listed keep their order behind these.
  void restack(const std::vector<WindowId>& front_to_back);
  void set_foreground(WindowId window);
  void set_monitors(std::vector<Monitor> monitors);
  void set_pointer(PointerState pointer);
  // Paints a rectangle of the screen (later paint covers earlier); unpainted pixels are black.
  void paint(Rect area, std::uint32_t rgb);
  // Paints a rectangle that only `window` shows: the screen shows it (as paint does), while
  // read_window_pixels of another window looks through it.
  void paint_window(WindowId window, Rect area, std::uint32_t rgb);
  // What lifts_unmanaged answers: whether the manager this desktop plays lifts unmanaged windows
  // (restack_above then puts an unmanaged window in front of all others).
  void set_lifts_unmanaged(bool lifts);
  void set_screen(Rect screen);  // the screen's extent for read_pixels; default 0,0 1920x1080
  // Applies the moves that windows with moves_late have accepted.
  void apply_late_moves();
  // Queues an event for take_events (delivered only while its kind is watched).
  void inject(DesktopEvent event);
  // When set, watch() fails with this text (a platform that cannot observe).
  void refuse_watch(std::string text);
  // When set, hold_input(true) fails with this text.
  void refuse_hold(std::string text);

  // --- What happened ---

  [[nodiscard]] std::vector<WindowId> stacking() const;  // front to back
  [[nodiscard]] std::vector<MemoryRequest> requests() const;
  void clear_requests();
  [[nodiscard]] std::optional<MemoryWindow> peek(WindowId window) const;  // no vanishing count
  [[nodiscard]] Watch watching() const;
  [[nodiscard]] bool holding() const;
  // Every settle() call, in order: the held id and whether it passed.
  [[nodiscard]] std::vector<std::pair<std::uint64_t, bool>> settled() const;
  // How often wake() was called.
  [[nodiscard]] int wakes() const;
  // The windows named to the last follow_titles (their retitled events are injected by the test).
  [[nodiscard]] std::vector<WindowId> followed() const;
  // The windows named to the last follow_sizes (their resized events are injected by the test).
  [[nodiscard]] std::vector<WindowId> sized() const;

  // --- Desktop ---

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
  bool move_unmanaged(WindowId window, Point at) override;
  [[nodiscard]] bool lifts_unmanaged() override;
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
  struct Entry {
    WindowId id = no_window;
    MemoryWindow window;
    int vanish_countdown = -1;  // -1: never
  };
  struct Paint {
    Rect area;
    std::uint32_t rgb = 0;
    WindowId window = no_window;  // no_window: every window shows it
  };
  // The paints composed over an area (later covers earlier), those of other windows than `window`
  // left out unless it is no_window. Under the lock.
  [[nodiscard]] selvanite::Result<Pixels> compose(Rect area, WindowId window) const;

  // Finds a live window and counts the touch towards its vanishing; nullptr when gone.
  Entry* touch(WindowId window);
  [[nodiscard]] const Entry* find(WindowId window) const;
  [[nodiscard]] WindowInfo info_of(const Entry& entry, Facts facts) const;
  void to_front(WindowId window);
  void record(MemoryRequest request);

  mutable std::mutex m_mutex;
  std::vector<Entry> m_windows;  // front to back
  WindowId m_next_id = 0x100001;
  WindowId m_foreground = no_window;
  std::vector<Monitor> m_monitors;
  PointerState m_pointer;
  std::vector<Paint> m_paint;
  Rect m_screen{0, 0, 1920, 1080};
  bool m_lifts_unmanaged = false;
  std::vector<DesktopEvent> m_events;
  Watch m_watch = Watch::none;
  std::string m_watch_refusal;
  std::string m_hold_refusal;
  bool m_holding = false;
  std::vector<std::pair<std::uint64_t, bool>> m_settled;
  int m_wakes = 0;
  std::vector<WindowId> m_followed;
  std::vector<WindowId> m_sized;
  std::vector<MemoryRequest> m_requests;
};

}  // namespace desktop
