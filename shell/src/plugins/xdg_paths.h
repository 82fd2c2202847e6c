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
// The path that starts this program, for the entries it writes (start at logon, link handler):
// the installer's command when the program runs from an installed tree, else /proc/self/exe.
[[nodiscard]] selvanite::Result<std::filesystem::path> executable_path();

// For a program file: the command that the installer's "launch-link" file beside the tree's bin
// folder names, when that command leads to this very file; else the file itself. An entry that
// names the command still works after the next update has replaced the tree.
[[nodiscard]] std::filesystem::path launch_path(const std::filesystem::path& executable);

}  // namespace shell::plugins
