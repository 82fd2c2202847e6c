#pragma once
// The routes of the web service that the pages may reach through the proxy.
#include <array>
#include <string_view>

namespace selvanite::sync {

// Prefixes, compared byte for byte; a path passes when it continues a prefix at a boundary: the
// prefix ends in "/" or "?", or the path ends there or goes on with "/" or "?".
inline constexpr std::array<std::string_view, 9> api_route_prefixes = {
    "/api/hand-stats/",         // results, chart, positions, hands, hand text
    "/api/stats/games?",        // games by variant and table size
    "/api/stats/hud/nodes?",    // HUD editor: statistics available
    "/api/stats/hud/preview?",  // HUD editor: preview
    "/api/stats/hud/scale?",    // scale of one statistic
    "/api/user-hand-import",    // import, "/from-path", "/status"
    "/api/stats/hand/parsed/",  // one parsed hand
    "/api/feedback",            // list, post, "/media"
    "/api/hand-marks?",         // the mark of one hand
};

// Passes only with the whole query item "pool=0".
inline constexpr std::string_view pool_matrix_prefix = "/api/stats/user-hands/opponents/preflop-matrix?";

// On the route list and free of traversal: no "..", no "%2e" in any case and no backslash in
// the path before the first "?".
[[nodiscard]] bool is_api_route(std::string_view path);

}  // namespace selvanite::sync
