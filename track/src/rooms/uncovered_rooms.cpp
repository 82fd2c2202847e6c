#include "rooms/uncovered_rooms.h"

#include <algorithm>
#include <string_view>

#include "rooms/recognition.h"

namespace selvanite::rooms {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  std::ranges::replace(lower, '\\', '/');
  return lower;
}

bool is_pokerstars_folder(std::string_view room) { return room.starts_with("PokerStars"); }

// Whether a folder holds the hands of a room's tables.
bool holds(const HistoryFolder& folder, std::string_view room) {
  if (folder.custom) {
    // The player's own folder: by the client's folder names in its path.
    const std::string path = lower_ascii(folder.path.native());
    if (room == room_winamax) return path.find("winamax") != std::string::npos;
    if (room == room_pokerstars) return path.find("pokerstars") != std::string::npos;
    return path.find("history/data/tables") != std::string::npos;
  }
  if (room == room_winamax) return folder.room == "Winamax";
  if (room == room_pokerstars) return is_pokerstars_folder(folder.room);
  // Every other client folder under the local application data folder is an iPoker client's.
  return folder.room != "Winamax" && folder.room != "ACR" && !is_pokerstars_folder(folder.room);
}

}  // namespace

std::vector<std::string> rooms_without_folder(const std::vector<std::string>& table_rooms,
                                              const std::vector<HistoryFolder>& folders) {
  std::vector<std::string> rooms;
  for (const auto& room : table_rooms) {
    if (std::ranges::find(rooms, room) != rooms.end()) continue;
    if (std::ranges::none_of(folders, [&](const HistoryFolder& folder) { return holds(folder, room); })) {
      rooms.push_back(room);
    }
  }
  return rooms;
}

}  // namespace selvanite::rooms
