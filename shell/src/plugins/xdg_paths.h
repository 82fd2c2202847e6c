#pragma once
// The per-user folders of the XDG Base Directory and Desktop Entry specifications, and this
// program's own executable.
#include <filesystem>

#include "base/error.h"

namespace shell::plugins {

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
[[nodiscard]] selvanite::Result<std::filesystem::path> data_home();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
[[nodiscard]] selvanite::Result<std::filesystem::path> config_home();
// The running program's executable (/proc/self/exe).
[[nodiscard]] selvanite::Result<std::filesystem::path> executable_path();

}  // namespace shell::plugins
