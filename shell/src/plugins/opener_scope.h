#pragma once
// The link opener's URL scope: which URLs a page (or the program) may open.
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "shell/permissions.h"

namespace shell::plugins {

// http, https, mailto and tel: the scope when the configuration gives the opener none.
[[nodiscard]] ScopeLists default_opener_scope();

// The URL in its normalised form when the scope allows it: it parses as an absolute URL, no deny
// entry matches it and an allow entry does. Entries are {"url": PATTERN} ("*" any run of
// characters) with an optional "app": a call that names a program to open with needs an entry
// naming that program. Refusal: "Not allowed to open url URL" (+ " with PROGRAM").
[[nodiscard]] selvanite::Result<std::string> check_open_url(const ScopeLists& scope, std::string_view url,
                                                            std::optional<std::string_view> with);

}  // namespace shell::plugins
