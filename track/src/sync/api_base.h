#pragma once
// The web service's base address: every request goes to it followed by the route path.
#include <string>
#include <string_view>

namespace selvanite::sync {

// The built-in address: the web service's https origin, no trailing slash.
inline constexpr std::string_view default_api_base = "https://quintor.tavelrune.com";

// SELVANITE_API when it is set and valid UTF-8 (even empty; one trailing "/" dropped), else the
// built-in address. Read afresh on every call.
[[nodiscard]] std::string api_base();

}  // namespace selvanite::sync
