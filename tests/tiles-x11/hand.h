#pragma once
// The player's hand and eyes on a test display, from a connection of their own: the pointer,
// buttons and keys through XTest, and window frames as the window manager draws them.
#include <cstdint>
#include <optional>
#include <string>

#include "desktop/desktop.h"

struct _XDisplay;

namespace tiles_x11 {

using desktop::Point;
using desktop::Rect;

class Hand {
 public:
  explicit Hand(const std::string& display);
  ~Hand();
  Hand(const Hand&) = delete;
  Hand& operator=(const Hand&) = delete;

  [[nodiscard]] bool connected() const { return m_display != nullptr; }
  // The outer rectangle of the window's top-level ancestor (its frame); none when it is gone.
  [[nodiscard]] std::optional<Rect> frame_of(std::uint64_t window);
  void move_pointer(Point to);
  void button(unsigned button, bool down);
  void key(const char* keysym, bool down);
  // Presses button 1 at `from`, moves to `to` in small steps as a hand does, lets go.
  void drag(Point from, Point to, unsigned button = 1);

 private:
  _XDisplay* m_display = nullptr;
};

}  // namespace tiles_x11
