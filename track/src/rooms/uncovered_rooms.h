#pragma once
// Which rooms of the open tables have no hand-history folder listed, so that the player can be
// told to add one: their HUD and uploads see none of those tables' hands.
#include <string>
#include <vector>

#include "rooms/history.h"

namespace selvanite::rooms {

// The rooms among `table_rooms` ("Winamax", "PokerStars", "iPoker") that no folder holds: a found
// folder of that room's client, or a custom folder whose path names the client's folders.
[[nodiscard]] std::vector<std::string> rooms_without_folder(const std::vector<std::string>& table_rooms,
                                                            const std::vector<HistoryFolder>& folders);

}  // namespace selvanite::rooms
