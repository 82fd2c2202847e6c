#pragma once
// Path texts compared and taken apart the way the poker clients' own system does: `\` and `/`
// both separate, a drive ("C:") or a `\\server\share` start is no file name, and letter case counts.
#include <string>
#include <string_view>

namespace selvanite::rooms {

// The last component; empty for a bare root or drive, and for a path that ends in "..".
// A trailing separator and "." components do not count ("a/b/" and "a/b/." give "b").
[[nodiscard]] std::string_view file_name(std::string_view path);

// A file name less its last extension: "pokerstars.eu.exe" gives "pokerstars.eu", "a." gives
// "a"; a name whose only dot is its first character (".client"), and "..", stay whole.
[[nodiscard]] std::string_view file_stem(std::string_view name);

// The extension after the last dot; empty when there is none (no dot, only a leading dot, "..").
[[nodiscard]] std::string_view file_extension(std::string_view name);

// Whether two path texts name the same path: equal components, with repeated separators, a
// trailing separator and "." components after the first not counting. Letter case counts.
[[nodiscard]] bool same_path_text(std::string_view a, std::string_view b);

// A text that two path texts share exactly when same_path_text takes them as the same path: a key
// for hashing.
[[nodiscard]] std::string path_key(std::string_view path);

}  // namespace selvanite::rooms
