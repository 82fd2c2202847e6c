#pragma once
// Where an overlay stands in the stacking order: just above its table, or above a neighbouring
// poker table that covers only the overlay's margin, but never above another program's window
// that covers the table's inner area, nor above a window kept on top.
#include <optional>
#include <vector>

#include "desktop/desktop.h"
#include "hud/placement.h"

namespace selvanite::hud {

// One top-level window as the walk sees it.
struct StackEntry {
  desktop::WindowId client = desktop::no_window;  // the application window (no_window: none)
  bool own = false;                               // a window of this program (an overlay, the main window...)
  bool topmost = false;                           // kept above the ordinary windows: nothing beneath climbs past it
  std::optional<desktop::Rect> area;              // its client area while shown
  bool poker_table = false;                       // titled and recognised as a table of a known room
};

// The window to stack the overlay right above: none when the overlay stands already in the run of
// this program's windows right above that window, or when the table is not in the list.
[[nodiscard]] std::optional<desktop::WindowId> stack_target(const std::vector<StackEntry>& front_to_back,
                                                            desktop::WindowId table, desktop::WindowId overlay,
                                                            const shell::Bounds& table_area);

}  // namespace selvanite::hud
