#pragma once
// The table-management settings that the tables page sends and TilesState keeps.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "base/error.h"

namespace selvanite::tiles {

struct Grid {
  // Per monitor device name, how many tables the player wants there; absent counts as 0.
  // Entries for monitors that are not attached are kept and ignored.
  std::map<std::string, std::uint32_t> cells;
  bool auto_place = false;  // "auto": the tiles loop places new tables
  bool pop = false;         // tables that wait on the player are raised
  bool hover = false;       // the table under a still cursor gets the keyboard
  bool operator==(const Grid&) const = default;
};

// Decodes a Grid from a parsed JSON value: an object whose members "cells", "auto", "pop" and
// "hover" are each optional (other names ignored), or an array of at most four values in that
// order. Counts are whole numbers from 0 to 2^32 - 1 written without a point or exponent.
// A refusal carries the JSON reader's message, the record being called "struct Grid".
[[nodiscard]] Result<Grid> decode_grid(const nlohmann::json& value);

}  // namespace selvanite::tiles
