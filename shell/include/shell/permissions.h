#pragma once
// Which shell and plugin commands each window's page may call.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace shell {

struct PermissionEntry {
  bool local = true;  // fits only the program's own pages
  std::optional<std::string> remote_url_pattern;
  std::vector<std::string> windows;   // window label patterns ("*" is the only wildcard)
  std::vector<std::string> webviews;  // webview label patterns
  std::optional<unsigned> scope;      // a key of command_scopes
};

struct ScopeLists {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct Permissions {
  std::map<std::string, std::vector<PermissionEntry>, std::less<>> allowed;
  std::map<std::string, std::vector<PermissionEntry>, std::less<>> denied;
  std::map<unsigned, ScopeLists> command_scopes;
  std::map<std::string, ScopeLists, std::less<>> plugin_scopes;
};

struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  bool local = true;       // the page's origin is the program's own page origin
  std::string origin_url;  // the page's origin when remote
};

// The shell's internal command through which a page fetches data that native code streams to it
// over a channel; a missing table entry never refuses it.
inline constexpr std::string_view k_channel_fetch_command = "plugin:__channel|fetch";

// Whether a label matches a pattern: whole label, case-sensitive, "*" any run of characters.
[[nodiscard]] bool label_matches(std::string_view pattern, std::string_view label);

// Decides one call. Own commands (names without the "plugin:" prefix) from a local page pass with
// no entries. Otherwise the matching entries, or the refusal "Command NAME not allowed by ACL".
[[nodiscard]] selvanite::Result<std::vector<PermissionEntry>> check_command_access(const Permissions& permissions,
                                                                                   std::string_view name,
                                                                                   const CallOrigin& origin);

}  // namespace shell
