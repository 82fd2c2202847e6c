#pragma once
// Place all tables: every open table into the cells of the current grid at once, whether or not
// "auto" is on. A table keeps the cell it sits in unless another table has a better claim to it
// (played tables first, then front to back); the others go to the least loaded cells.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "shell/app.h"

namespace selvanite::tiles {

// Moves the tables and marks every open table placed. The rooms whose tables refused to move
// (distinct, in the order of their first refusal); empty when every move was accepted.
[[nodiscard]] std::vector<std::string> place_tables(const shell::AppHandle& app, desktop::Desktop& desktop);

// place_tables, then the tables view with the member "refused" (the room names).
[[nodiscard]] nlohmann::json tables_place(const shell::AppHandle& app, desktop::Desktop& desktop);

}  // namespace selvanite::tiles
