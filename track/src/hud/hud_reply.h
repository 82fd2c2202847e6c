#pragma once
// Reading the web service's answer to a HUD request: one JSON value whose member "tables" (when
// the value is an object and that member an array) lists a table object per file. Only the tables
// of the files asked for are built; the rest of the answer is read and let go as it is read.
//
// The reader never recurses, and what it builds nests at most max_reply_depth deep, so that the
// tables can be copied, compared and written out later (all recursive in the JSON library) on any
// thread's stack. What it builds is held to about the answer's size in memory.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "hud/hud_state.h"

namespace selvanite::hud {

// Arrays and objects nested deeper than this anywhere in an answer refuse the whole answer.
inline constexpr int max_reply_depth = 512;
// An answer longer than this is refused while it arrives; no real answer comes near it.
inline constexpr std::size_t max_reply_bytes = std::size_t{64} << 20;

// By file label, the first table object of the answer whose "path" is that label, for the labels
// given; a label without one is absent. A well-formed answer that is no object, or whose "tables"
// is missing or no array, answers nothing. An error when the text is not exactly one JSON value
// (blanks around it allowed; the JSON reader's description), when it nests deeper than
// max_reply_depth, or when its tables would take more than `tree_bytes` in memory.
[[nodiscard]] Result<std::map<std::string, Json>> read_hud_reply(std::string_view text,
                                                                 const std::vector<std::string>& labels,
                                                                 std::size_t tree_bytes = max_reply_bytes);

}  // namespace selvanite::hud
