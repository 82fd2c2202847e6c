#pragma once
// Place all tables: every open table into the cells of the current grid at once, whether or not
// "auto" is on. A table keeps the cell it sits in unless another table has a better claim to it
// (played tables first, then front to back); the others go to the least loaded cells.
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "shell/app.h"

namespace selvanite::tiles {

// Moves the tables and marks every open table placed. The rooms whose tables refused to move
// (distinct, in the order of their first refusal); empty when every move was accepted.
[[nodiscard]] std::vector<std::string> place_tables(const shell::AppHandle& app, desktop::Desktop& desktop);

// How long tables_place waits at most for the window manager to apply its moves.
inline constexpr std::chrono::milliseconds answer_wait{500};

// place_tables, then the tables view with the member "refused" (the room names). The view shows
// what was done: it is built once the window manager has applied the moves (answer_wait at most),
// and a table whose move it has not applied by then is shown at the place it was sent to.
[[nodiscard]] nlohmann::json tables_place(const shell::AppHandle& app, desktop::Desktop& desktop);

}  // namespace selvanite::tiles
