#pragma once
#include <optional>
#include <string>

namespace shell {

enum class Theme { System, Light, Dark };

// How a window is built. Sizes are logical pixels of the inner (page) area.
struct WindowOptions {
  std::string label;
  std::string page;  // an embedded page, relative to the page root ("track.html")
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height, max_width, max_height;
  std::optional<int> x, y;
  bool center = false;
  bool decorations = true;
  bool resizable = true;
  bool minimizable = true;
  bool maximizable = true;
  bool closable = true;
  bool visible = true;
  bool focus = true;      // takes the keyboard focus when created
  bool focusable = true;  // false: can never be activated (overlays)
  // With focusable false: the window manager manages the overlay all the same, for a manager that
  // stacks the windows it does not manage above all others. It is a dock kept below (out of the
  // placement and screen-edge rules of ordinary windows, out of every list), undecorated, never
  // offered the focus; made transient for its table by the caller, it shares the table's layer
  // and stays right above it.
  bool managed_overlay = false;
  bool shadow = true;
  bool transparent = false;  // window and page background
  bool skip_taskbar = false;
  bool always_on_top = false;
  bool maximized = false;
  Theme theme = Theme::System;
};

}  // namespace shell
