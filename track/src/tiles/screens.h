#pragma once
// The attached monitors as table management sees them.
#include <string>
#include <vector>

#include "desktop/desktop.h"

namespace selvanite::tiles {

using desktop::Rect;

struct Screen {
  std::string key;  // the monitor's device name; the key of Grid::cells
  Rect rect;        // the whole monitor
  Rect work;        // the monitor less docked bars
  bool primary = false;
  bool operator==(const Screen&) const = default;
};

// One monitor as a Screen.
[[nodiscard]] Screen collect_monitor(const desktop::Monitor& monitor);
// Every attached monitor, in the system's order.
[[nodiscard]] std::vector<Screen> collect_monitors(desktop::Desktop& desktop);

}  // namespace selvanite::tiles
