#pragma once
// The window label of a hand-history file's overlay: "hud-" and the 64-bit FNV-1a hash of the
// file label's bytes in 16 lower-case hexadecimal digits, so a file keeps its overlay's label
// across passes, table windows and runs.
#include <string>
#include <string_view>

namespace selvanite::hud {

inline constexpr std::string_view overlay_label_prefix = "hud-";

[[nodiscard]] std::string overlay_label(std::string_view file_label);

}  // namespace selvanite::hud
