#pragma once
// Window titles and table names compared word by word.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvanite::tiles {

// The letters and digits of a text as lower-case words, each between single blanks, with one
// blank at each end: "Table 1 - NL" gives " table 1 nl ". A text without letters or digits gives
// two blanks.
[[nodiscard]] std::string title_words(std::string_view text);

// Whether a table is one the player is seated at: its title's words hold one of the names (each
// already in title_words form), so a name matches whole words only. None when there are no
// names (the HUD is off); placement then counts every table as played.
[[nodiscard]] std::optional<bool> is_played(std::string_view title,
                                            const std::optional<std::vector<std::string>>& names);

}  // namespace selvanite::tiles
