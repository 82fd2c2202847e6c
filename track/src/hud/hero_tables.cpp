#include "hud/hero_tables.h"

#include "tiles/title_words.h"

namespace selvanite::hud {

std::optional<std::vector<std::string>> hero_table_names(const HudState& hud) {
  if (!hud.on) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& [label, cached] : hud.tables) {
    const Json& table = cached.table;
    if (!table.is_object()) continue;
    const auto seat = table.find("hero_seat");
    if (seat == table.end() || seat->is_null()) continue;
    const auto name = table.find("table_name");
    const bool named = name != table.end() && name->is_string();
    std::string words = tiles::title_words(named ? name->get_ref<const std::string&>() : std::string());
    // Words stand between blanks; a name of blanks alone holds no word.
    if (words.find_first_not_of(' ') != std::string::npos) names.push_back(std::move(words));
  }
  return names;
}

std::optional<std::vector<std::string>> hero_table_names(const shell::AppHandle& app) {
  const auto hud = lock_hud(app);
  return hero_table_names(*hud);
}

}  // namespace selvanite::hud
