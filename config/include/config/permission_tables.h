#pragma once
// The shell and plugin commands each kind of window may call, and the link opener's URL scope.
#include <string_view>

#include "shell/permissions.h"

namespace selvanite::config {

// Window label patterns of the program's three kinds of window.
inline constexpr std::string_view k_main_window = "main";
inline constexpr std::string_view k_overlay_windows = "hud-*";  // "hud-" and 16 hex digits
inline constexpr std::string_view k_opponent_window = "opponent";

// The allowed table (one local entry per granted window pattern), an empty denied table, no
// command scopes, and the plugin scope "opener" (http, https, mailto and tel URLs).
[[nodiscard]] shell::Permissions permission_tables();

}  // namespace selvanite::config
