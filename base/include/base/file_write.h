#pragma once
// Replacing a file the program keeps for itself ("state.json", "marks.json", "mimeapps.list", its
// launcher entries) so that a reader, a crash or a full disk never leaves half of it.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "base/error.h"

namespace selvanite {

// Where a write of path lands: path itself, or, when path is a symbolic link (a chain of them, even
// one that leads nowhere yet), the file the last link names. Replacing that file leaves the link
// in place, as the player set it up (a dotfiles folder, a synced folder).
[[nodiscard]] Result<std::filesystem::path> write_target(const std::filesystem::path& path);

// Writes the whole content to a temporary file beside the target (write_target), with the mode
// given, flushes it to disk, renames it over the target and flushes the folder. Missing folders
// are created. The error is the system's text of what failed ("No space left on device").
Result<void> replace_file(const std::filesystem::path& path, std::string_view content, mode_t mode);

}  // namespace selvanite
