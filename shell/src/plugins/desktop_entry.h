#pragma once
// Desktop Entry files (freedesktop.org Desktop Entry Specification): Exec lines with their quoting
// and escaping, whole entries, and writing a file so that a reader never sees half of it.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace shell::plugins {

// A value of type string as written in the file: "\\", "\n", "\t", "\r" escaped, a leading space
// as "\s".
[[nodiscard]] std::string escape_string_value(std::string_view value);

// One argument of an Exec key before the string escaping: "%" doubled, and the whole argument put
// in double quotes (with ", `, $ and \ backslash-escaped) when it holds a reserved character.
[[nodiscard]] std::string quote_exec_argument(std::string_view argument);

// The Exec value for a program and its arguments, followed by raw field codes such as "%u";
// fails for text that is not UTF-8 or holds a NUL.
[[nodiscard]] selvanite::Result<std::string> exec_value(const std::vector<std::string>& command,
                                                        std::string_view field_codes = {});

// "[Desktop Entry]" and one "key=value" line per pair (values already escaped).
[[nodiscard]] std::string render_desktop_entry(const std::vector<std::pair<std::string, std::string>>& keys);

// Replaces the file whole (selvanite::replace_file: through a symbolic link at the path, creating
// missing folders); the error names the path.
selvanite::Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content, mode_t mode);

}  // namespace shell::plugins
