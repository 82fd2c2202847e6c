#pragma once
// The opponent window: one small window beside the cursor with more detail on one opponent and
// one statistic, reused by every click and hidden as soon as it loses the focus. Its page reads
// what to show with opponent_target, or from the "opponent" event when the window was open.
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "hud/hud_state.h"
#include "shell/app.h"
#include "shell/window_options.h"

namespace selvanite::hud {

inline constexpr char opponent_label[] = "opponent";
inline constexpr char opponent_page[] = "opponent.html";
// The window's corner goes this far right of and below the cursor.
inline constexpr std::int32_t cursor_offset = 12;

// The title ("LABEL · SITE") and inner size (logical pixels) for a target: 1040 x 760 for a results
// target, 900 x 430 for a postflop one, else 660 x 620.
struct OpponentLook {
  std::string title;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const OpponentLook&, const OpponentLook&) = default;
};
[[nodiscard]] OpponentLook opponent_look(const Json& target);

[[nodiscard]] shell::WindowOptions opponent_window_options(const OpponentLook& look);

// Where the window's outer corner goes for the cursor and the window's outer size: right of and
// below the cursor, to its left when the monitor ends on the right, pushed up when it ends below.
// None when no monitor holds the cursor.
[[nodiscard]] std::optional<shell::Position> opponent_position(desktop::Point cursor, shell::Size outer,
                                                               const std::vector<desktop::Monitor>& monitors);

// The command: stores the target, then builds or retargets the window, places it by the cursor,
// shows and focuses it. Runs on the task pool; `desktop` (the calling thread's) gives the cursor
// and the monitors, none skips the placing.
void open_opponent(const shell::AppHandle& app, const Json& target, desktop::Desktop* desktop);

}  // namespace selvanite::hud
