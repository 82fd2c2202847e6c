#pragma once
// Absolute URLs as browsers read them (the WHATWG URL Standard's basic parser without a base URL):
// whether a text is one, its scheme, and its normalised form, which is what a page's `new URL(text)`
// would print.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace shell {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;    // serialised: "[::1]" for IPv6, dotted for IPv4
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  bool opaque_path = false;           // "mailto:x": the path is one opaque text
  std::vector<std::string> path;      // segments; the one opaque text when opaque_path
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The serialisation ("href").
  [[nodiscard]] std::string href() const;
  // The path as serialised ("pathname").
  [[nodiscard]] std::string pathname() const;
};

// Parses an absolute URL. Host names beyond ASCII go through IDNA as UTS #46 maps them for
// ordinary text (case folding, NFKC, Punycode, no leading combining mark, no joiners); its
// bidirectional rules and rarer table entries are not applied.
[[nodiscard]] selvanite::Result<Url> parse_url(std::string_view input);

// http, https, ws, wss, ftp and file.
[[nodiscard]] bool is_special_scheme(std::string_view scheme);

// "%XY" becomes the byte XY; a "%" not followed by two hexadecimal digits stays as it is.
[[nodiscard]] std::string percent_decode(std::string_view text);

}  // namespace shell
