#include "shell/permissions.h"

#include <algorithm>

namespace shell {

namespace {

constexpr std::string_view k_plugin_prefix = "plugin:";

[[nodiscard]] bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [&](const std::string& pattern) { return label_matches(pattern, label); });
}

// A local entry fits only the program's own pages; a remote one only pages of its URL pattern.
[[nodiscard]] bool context_fits(const PermissionEntry& entry, const CallOrigin& origin) {
  if (entry.local) return origin.local;
  if (origin.local || !entry.remote_url_pattern) return false;
  return label_matches(*entry.remote_url_pattern, origin.origin_url);
}

[[nodiscard]] bool entry_matches(const PermissionEntry& entry, const CallOrigin& origin) {
  return context_fits(entry, origin) &&
         (any_matches(entry.webviews, origin.webview_label) || any_matches(entry.windows, origin.window_label));
}

[[nodiscard]] std::vector<PermissionEntry> matching_entries(
    const std::map<std::string, std::vector<PermissionEntry>, std::less<>>& table, std::string_view name,
    const CallOrigin& origin) {
  std::vector<PermissionEntry> matched;
  const auto found = table.find(name);
  if (found == table.end()) return matched;
  for (const PermissionEntry& entry : found->second) {
    if (entry_matches(entry, origin)) matched.push_back(entry);
  }
  return matched;
}

}  // namespace

bool label_matches(std::string_view pattern, std::string_view label) {
  // Greedy wildcard match with one backtrack point: the last "*" seen absorbs one more character
  // whenever the literal part after it fails.
  std::size_t p = 0;
  std::size_t l = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_label = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_label = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++star_label;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

selvanite::Result<std::vector<PermissionEntry>> check_command_access(const Permissions& permissions,
                                                                     std::string_view name, const CallOrigin& origin) {
  const bool own_command = !name.starts_with(k_plugin_prefix);
  // No manifest exists for the program's own commands, so the tables never name them.
  if (own_command && origin.local) return std::vector<PermissionEntry>{};

  const auto refusal = [&] { return selvanite::fail("Command " + std::string(name) + " not allowed by ACL"); };
  if (!matching_entries(permissions.denied, name, origin).empty()) return refusal();
  std::vector<PermissionEntry> allowed = matching_entries(permissions.allowed, name, origin);
  if (!allowed.empty()) return allowed;
  if (name == k_channel_fetch_command) return allowed;
  return refusal();
}

}  // namespace shell
