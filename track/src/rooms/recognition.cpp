#include "rooms/recognition.h"

#include <algorithm>

#include "base/text.h"
#include "rooms/path_text.h"

namespace selvanite::rooms {
namespace {

constexpr std::size_t image_path_units = 512;

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

// UTF-16 units of valid UTF-8 text: one per character, two beyond the basic plane.
std::size_t utf16_units(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

// The full Unicode lower-case mapping; plain ASCII needs no tables.
std::string lowered(std::string_view stem) {
  if (!std::ranges::all_of(stem, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return text::lower(stem);
  }
  std::string out(stem);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

Room room_rule(std::string_view exe_stem, std::string_view title) {
  const std::string stem = lowered(exe_stem);
  if (stem.size() == 11 && stem == "pokerclient") {
    if (contains(title, " | ")) return room_ipoker;
    return std::nullopt;
  }
  if (stem.size() == 7) {
    if (stem == "winamax" && title.starts_with("Winamax ")) return room_winamax;
    return std::nullopt;
  }
  if (stem.size() >= 10 && stem.starts_with("pokerstars")) {
    if (contains(title, " - ") && !contains(title, "Lobby")) return room_pokerstars;
  }
  return std::nullopt;
}

bool some_room_accepts_title(std::string_view title) {
  // One executable stem of each room above.
  return room_rule("winamax", title) || room_rule("pokerstars", title) || room_rule("pokerclient", title);
}

std::string exe_stem(std::string_view executable_path) {
  const std::string path = text::lossy_utf8(executable_path);
  // The path and its terminating NUL must fit the image-name buffer.
  if (utf16_units(path) >= image_path_units) return {};
  return std::string(file_stem(file_name(path)));
}

std::optional<std::string> window_title(desktop::Desktop& desktop, desktop::WindowId window) {
  auto title = desktop.title(window);
  if (!title || title->empty()) return std::nullopt;
  return title;
}

std::string window_exe_stem(desktop::Desktop& desktop, desktop::WindowId window) {
  return exe_stem(desktop.executable(window));
}

Room room_of_window(desktop::Desktop& desktop, desktop::WindowId window) {
  const auto title = window_title(desktop, window);
  if (!title) return std::nullopt;
  return room_rule(window_exe_stem(desktop, window), *title);
}

bool is_wine_virtual_desktop(std::string_view title) { return title.ends_with(" - Wine desktop"); }

}  // namespace selvanite::rooms
