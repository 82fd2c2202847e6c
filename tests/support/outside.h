#pragma once
// The screen as another X client sees it: an independent connection that checks what the
// desktop layer did (frames read from the window manager's own frame windows, the pointer
// driven with XTest, helper windows such as a docked bar).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"

struct _XDisplay;

namespace x11_testing {

// An X window id (XID), without the Xlib header whose macros clash with other headers.
using Window = unsigned long;

class Outside {
 public:
  explicit Outside(const std::string& display);
  ~Outside();
  Outside(const Outside&) = delete;
  Outside& operator=(const Outside&) = delete;

  [[nodiscard]] bool connected() const { return m_display != nullptr; }
  // The outer rectangle of the window's top-level ancestor (the window manager's frame).
  [[nodiscard]] std::optional<desktop::Rect> frame_of(std::uint64_t window);
  // The root window's children that are mapped, front to back (frames and unmanaged windows).
  [[nodiscard]] std::vector<Window> mapped_top_levels();
  [[nodiscard]] Window top_level_of(std::uint64_t window);
  // The pixels of a rectangle of the window (from its corner), each 0x00RRGGBB: for the root
  // window the screen as shown, for a window that a compositing manager holds what it draws itself,
  // whatever lies over it. None when the rectangle does not fit, or the window is gone.
  [[nodiscard]] std::optional<desktop::Pixels> pixels(std::uint64_t window, desktop::Rect area);
  [[nodiscard]] std::optional<desktop::Pixels> screen_pixels(desktop::Rect area);
  // Where the window takes mouse input (its input shape), from its corner.
  [[nodiscard]] std::vector<desktop::Rect> input_shape(std::uint64_t window);
  // Where the window exists at all (its bounding shape), from its corner: the whole window when
  // it is not shaped.
  [[nodiscard]] std::vector<desktop::Rect> bounding_shape(std::uint64_t window);
  // The window's own pixels in `area` (from its corner), row by row, as the window holds them and
  // not as the screen shows them: 0xAARRGGBB for a window with an alpha channel. Empty when the
  // window is not shown or the area lies outside it.
  [[nodiscard]] std::vector<std::uint32_t> window_image(std::uint64_t window, desktop::Rect area);
  // Pointer and buttons through XTest, as the player would.
  void move_pointer(desktop::Point to);
  // The pointer put there as a program does (XWarpPointer): no device moved, so no raw motion.
  void warp_pointer(desktop::Point to);
  void button(unsigned button, bool down);
  void key(const char* keysym_name, bool down);
  // Whether this client can grab the keyboard and the pointer now (no other client holds them);
  // lets go at once.
  bool can_grab_keyboard_and_pointer();
  // Whether this client can grab the key (by keysym name) with exactly these core modifiers
  // (ShiftMask, ControlMask, Mod1Mask ...) on the root window now, as a global shortcut does:
  // false while another client holds it. Lets go at once.
  [[nodiscard]] bool can_grab_key(const char* keysym_name, unsigned modifiers = 0);
  // The window manager's active window (_NET_ACTIVE_WINDOW); 0 for none.
  [[nodiscard]] Window active_window();
  // Asks the window manager for this many virtual desktops, and reads how many it has
  // (_NET_NUMBER_OF_DESKTOPS; 0 when unknown).
  void set_desktop_count(long count);
  [[nodiscard]] long desktop_count();
  // Presses the button at `from`, moves to `to` in small paced steps as a hand does, lets go.
  void drag(desktop::Point from, desktop::Point to, unsigned button = 1);
  // A docked bar with a partial strut, as a panel sets it.
  Window open_dock(desktop::Rect rect, const std::vector<long>& strut_partial);
  void destroy(Window window);
  void sync();
  // From now on, notes where each top-level window stands as it is mapped: a window that is
  // shown at one place and moved an instant later is seen at both.
  void watch_maps();
  // Where the top-level window holding `window` (its frame, or itself when it has none) stood at
  // each map since watch_maps, oldest first. What the server has sent so far.
  [[nodiscard]] std::vector<desktop::Rect> maps_of(std::uint64_t window);
  // How many changes (moves, sizes, restacks) of this top-level window the server has reported
  // since watch_maps.
  [[nodiscard]] std::size_t changes_of(std::uint64_t window);

 private:
  // Takes in the root's structure events that have come.
  void read_maps();

  _XDisplay* m_display = nullptr;
  std::map<Window, desktop::Rect> m_tops;                // the root's children as the events left them
  std::map<Window, Window> m_held;                       // frame → the window it holds
  std::vector<std::pair<Window, desktop::Rect>> m_maps;  // the window held (or the top) and where
  std::map<Window, std::size_t> m_changes;               // ConfigureNotify per top-level window
};

}  // namespace x11_testing
