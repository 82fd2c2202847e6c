#pragma once
// The screen as another X client sees it: an independent connection that checks what the
// desktop layer did (frames read from the window manager's own frame windows, the pointer
// driven with XTest, helper windows such as a docked bar).
#include <cstdint>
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
  // Pointer and buttons through XTest, as the player would.
  void move_pointer(desktop::Point to);
  void button(unsigned button, bool down);
  void key(const char* keysym_name, bool down);
  // Presses the button at `from`, moves to `to` in small paced steps as a hand does, lets go.
  void drag(desktop::Point from, desktop::Point to, unsigned button = 1);
  // A docked bar with a partial strut, as a panel sets it.
  Window open_dock(desktop::Rect rect, const std::vector<long>& strut_partial);
  void destroy(Window window);
  void sync();

 private:
  _XDisplay* m_display = nullptr;
};

}  // namespace x11_testing
