#pragma once
// The per-user folders of an application identifier, from the XDG base directories.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace shell::gtk {

// Reads one environment variable; none when it is unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

[[nodiscard]] EnvLookup process_environment();

// $XDG_DATA_HOME/IDENTIFIER, else $HOME/.local/share/IDENTIFIER; neither: "unknown path".
[[nodiscard]] selvanite::Result<std::filesystem::path> app_data_dir(std::string_view identifier, const EnvLookup& env);

// $XDG_STATE_HOME/IDENTIFIER/logs, else $HOME/.local/state/IDENTIFIER/logs; neither: "unknown path".
[[nodiscard]] selvanite::Result<std::filesystem::path> app_log_dir(std::string_view identifier, const EnvLookup& env);

// Where the web views keep their storage: the data folder's "webview" folder.
[[nodiscard]] selvanite::Result<std::filesystem::path> webview_data_dir(std::string_view identifier,
                                                                        const EnvLookup& env);

}  // namespace shell::gtk
