#pragma once
// What a page's bridge sends, and the checks made on it before a command runs: the invoke key and
// the page's origin. The page origin is fixed: the pages' storage lives under it.
#include <map>
#include <string>
#include <string_view>

#include "base/error.h"
#include "shell/app.h"
#include "shell/permissions.h"

namespace shell::gtk {

inline constexpr std::string_view page_scheme = "selvanite";
inline constexpr std::string_view page_origin = "selvanite://localhost";
// Raw-body calls are POSTed to this path of the page origin, followed by the command name.
inline constexpr std::string_view invoke_path = "/__invoke/";
inline constexpr std::string_view key_header = "x-selvanite-key";

// The address of an embedded page ("track.html" -> "selvanite://localhost/track.html").
[[nodiscard]] std::string page_url(std::string_view page);

// "scheme://host[:port]" of an absolute URL, scheme and host in lower case; "" when there is none.
[[nodiscard]] std::string origin_of(std::string_view url);

// Who calls: the window, and whether its page is one of the program's own.
[[nodiscard]] CallOrigin call_origin(std::string_view label, std::string_view page_uri);

struct PageRequest {
  std::string key;
  std::string name;
  Json args;
};

// Parses the bridge's message {"key", "cmd", "args": JSON text}; a malformed one is an error.
[[nodiscard]] selvanite::Result<PageRequest> parse_page_request(std::string_view text);

// Checks the key; the error is the rejection text.
[[nodiscard]] selvanite::Result<void> check_invoke_key(std::string_view expected,
                                                       std::string_view given);

// The command name of a raw-body call's path ("/__invoke/api_upload"), percent-decoded.
[[nodiscard]] selvanite::Result<std::string> invoke_path_command(std::string_view path);

// What the bridge hands back to the page: {"ok": true|false, "value": VALUE}.
[[nodiscard]] std::string reply_envelope(bool ok, std::string_view json_text);

}  // namespace shell::gtk
