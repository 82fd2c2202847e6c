#pragma once
// Which top-level windows are poker tables, and of which room. Three clients are known, by the
// file stem of the executable that owns the window and by the window's title: Winamax,
// PokerStars and iPoker. Nothing is cached: callers ask each time they look.
#include <optional>
#include <string>
#include <string_view>

#include "desktop/desktop.h"

namespace selvanite::rooms {

// The room texts live in one array each, so every room handed out points at the same bytes.
inline constexpr char room_winamax_text[] = "Winamax";
inline constexpr char room_pokerstars_text[] = "PokerStars";
inline constexpr char room_ipoker_text[] = "iPoker";
inline constexpr std::string_view room_winamax{room_winamax_text, sizeof room_winamax_text - 1};
inline constexpr std::string_view room_pokerstars{room_pokerstars_text, sizeof room_pokerstars_text - 1};
inline constexpr std::string_view room_ipoker{room_ipoker_text, sizeof room_ipoker_text - 1};

// One of the three room texts above (never a copy), or none.
using Room = std::optional<std::string_view>;

// The room for an executable stem (in any letter case) and a window title; the title tests are
// case-sensitive on its bytes.
[[nodiscard]] Room room_rule(std::string_view exe_stem, std::string_view title);

// Whether the client of some room would have a table with this title: when none would, the window
// is no table whatever its executable, so its process need not be looked at.
[[nodiscard]] bool some_room_accepts_title(std::string_view title);

// Whether a window is Wine's virtual desktop ("NAME - Wine desktop"): a client in that mode
// shows its tables inside that one window, where they cannot be told apart or managed.
[[nodiscard]] bool is_wine_virtual_desktop(std::string_view title);

// The stem of an executable path text (Linux or Windows form): its last component less the last
// extension. Empty for a path without a file name, and for a path of 512 UTF-16 units or more
// (the most a client's image path may hold).
[[nodiscard]] std::string exe_stem(std::string_view executable_path);

// The window's title; none when it is empty or cannot be read.
[[nodiscard]] std::optional<std::string> window_title(desktop::Desktop& desktop, desktop::WindowId window);
// The stem of the window's executable; empty when anything on the way fails.
[[nodiscard]] std::string window_exe_stem(desktop::Desktop& desktop, desktop::WindowId window);
// window_title, then window_exe_stem, then room_rule; a window without a title is never asked
// for its process.
[[nodiscard]] Room room_of_window(desktop::Desktop& desktop, desktop::WindowId window);

}  // namespace selvanite::rooms
