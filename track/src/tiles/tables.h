#pragma once
// The poker tables open now, front to back.
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"

namespace selvanite::tiles {

using desktop::Rect;

// One poker-table window as seen at one moment; a copy that nothing updates.
struct TableWindow {
  std::string title;
  std::string room;  // "Winamax", "PokerStars" or "iPoker"
  desktop::WindowId hwnd = desktop::no_window;
  Rect rect;  // the frame; while minimised, the far-off place minimised windows report
  // The frame when shown normally (while minimised, the one it comes back to): the shape that
  // placing the table keeps.
  Rect normal;
  bool operator==(const TableWindow&) const = default;
};

// The table that a listed top-level window is: none when it is not visible, has an owner, has no
// title, or its executable and title name no room.
[[nodiscard]] std::optional<TableWindow> table_of(const desktop::WindowInfo& window);

// Every table among the top-level windows, in their front-to-back order. Empty when none is open.
[[nodiscard]] std::vector<TableWindow> collect_tables(desktop::Desktop& desktop);

// Whether a Wine virtual desktop is open, whose tables no listing can see.
[[nodiscard]] bool wine_virtual_desktop_open(desktop::Desktop& desktop);

}  // namespace selvanite::tiles
