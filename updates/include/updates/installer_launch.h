#pragma once
// Starting a pending installer: its bytes are written to a private folder of the temporary folder
// and run by /bin/sh, detached from the program (its own session, standard streams on /dev/null,
// no other descriptor of the program, the program's environment), so that it outlives the
// program that it replaces. The program does not wait for it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/memory_file.h"

namespace selvanite::updates {

// The installer's arguments: a silent install, or one that shows its progress and starts the
// program again once this instance has let go of its single-instance claim.
[[nodiscard]] std::vector<std::string> installer_arguments(bool restart);

// $TMPDIR when set and not empty, else /tmp.
[[nodiscard]] std::filesystem::path temporary_folder();

// Writes the installer as "{stem}-{version}.run" into a new folder "{stem}-XXXXXX" (mode 0700) of
// the temporary folder, created exclusively and never through a link, and starts it; the file's
// full path. The version goes into the name only as a semantic version written anew. A failed
// write removes the file and its folder; the error names the failed step.
[[nodiscard]] Result<std::filesystem::path> launch_installer(std::string_view version, const MemoryFile& bytes,
                                                             bool restart);

// The same with the temporary folder and the stem given.
[[nodiscard]] Result<std::filesystem::path> launch_installer_in(const std::filesystem::path& folder,
                                                                std::string_view stem, std::string_view version,
                                                                const MemoryFile& bytes, bool restart);

}  // namespace selvanite::updates
