#pragma once
// What a page's bridge sends, and the checks made on it before a command runs: the invoke key and
// the page's origin. The page origin is fixed: the pages' storage lives under it.
#include <cstddef>
#include <map>
#include <optional>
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
// Large answers are read from this path of the page origin, followed by their name.
inline constexpr std::string_view reply_path = "/__reply/";
// A parked answer is read in slices of this size ("/__reply/NAME/FROM"): each lands in the page as
// one burst of the engine's small pieces and is decoded at once, and the page's thread is free
// between two of them. A shorter slice is the last. The page asks for the next slice while one
// arrives, and what the page still has to take in of the two comes before an answer to anything
// else the page asked meanwhile: larger slices make that wait longer, smaller ones more requests.
inline constexpr std::size_t reply_slice = std::size_t{2} << 20;

// The address of an embedded page ("track.html" -> "selvanite://localhost/track.html").
[[nodiscard]] std::string page_url(std::string_view page);

// "scheme://host[:port]" of an absolute URL, scheme and host in lower case; "" when there is none.
[[nodiscard]] std::string origin_of(std::string_view url);

// Who calls: the window, and whether its page is one of the program's own.
[[nodiscard]] CallOrigin call_origin(std::string_view label, std::string_view page_uri);

// clang-tidy 14 sees a throw statement inside nlohmann::json's noexcept move; moving never reaches it.
struct PageRequest {  // NOLINT(bugprone-exception-escape)
  std::string key;
  std::string name;
  Json args;
};

// Arrays and objects nested deeper than this in a request are refused before anything copies
// them (which would recurse once per level).
inline constexpr int max_request_depth = 512;

// Parses the bridge's message {"key", "cmd", "args": JSON text}; a malformed one is an error, and
// arguments nested deeper than max_request_depth are the argument error "invalid args `KEY` for
// command `NAME`: nested deeper than 512 levels" (KEY the top-level member that holds them).
[[nodiscard]] selvanite::Result<PageRequest> parse_page_request(std::string_view text);

// Where a JSON text nests deeper than `limit`: none when it does not; else the top-level member
// under which it does (empty when that is not a member of a top-level object).
[[nodiscard]] std::optional<std::string> too_deep(std::string_view json, int limit);

// Checks the key; the error is the rejection text.
[[nodiscard]] selvanite::Result<void> check_invoke_key(std::string_view expected, std::string_view given);

// The command name of a raw-body call's path ("/__invoke/api_upload"), percent-decoded.
[[nodiscard]] selvanite::Result<std::string> invoke_path_command(std::string_view path);

// What the bridge hands back to the page: {"ok": true|false, "value": VALUE}.
[[nodiscard]] std::string reply_envelope(bool ok, std::string_view json_text);

}  // namespace shell::gtk
