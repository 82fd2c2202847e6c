#pragma once
// The tables at which the player is seated, as table management matches them against titles.
#include <optional>
#include <string>
#include <vector>

#include "hud/hud_state.h"
#include "shell/app.h"

namespace selvanite::hud {

// The title_words form of each cached table's "table_name" whose "hero_seat" is present and not
// null, in the cache's order, keeping only names with a letter or digit; none while the HUD is
// off. Holds the HudState lock for the whole call: never call it with a table-management lock held.
[[nodiscard]] std::optional<std::vector<std::string>> hero_table_names(const shell::AppHandle& app);
// The same for a HudState the caller already holds.
[[nodiscard]] std::optional<std::vector<std::string>> hero_table_names(const HudState& hud);

}  // namespace selvanite::hud
