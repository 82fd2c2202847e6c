#include "plugins/opener_scope.h"

#include <nlohmann/json.hpp>

#include "shell/url.h"

namespace shell::plugins {
namespace {

bool entry_matches(const nlohmann::json& entry, std::string_view href, std::optional<std::string_view> with) {
  if (!entry.is_object()) return false;
  const auto url = entry.find("url");
  if (url == entry.end() || !url->is_string() || !label_matches(url->get<std::string>(), href)) {
    return false;
  }
  const auto app = entry.find("app");
  if (!with) return true;
  return app != entry.end() && app->is_string() && app->get<std::string>() == *with;
}

}  // namespace

ScopeLists default_opener_scope() {
  ScopeLists scope;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    scope.allow.push_back({{"url", pattern}});
  }
  return scope;
}

selvanite::Result<std::string> check_open_url(const ScopeLists& scope, std::string_view url,
                                              std::optional<std::string_view> with) {
  std::string refusal = "Not allowed to open url " + std::string(url);
  if (with) refusal += " with " + std::string(*with);
  const auto parsed = parse_url(url);
  if (!parsed) return selvanite::fail(refusal);
  const std::string href = parsed->href();
  for (const auto& entry : scope.deny) {
    if (entry_matches(entry, href, std::nullopt)) return selvanite::fail(refusal);
  }
  for (const auto& entry : scope.allow) {
    if (entry_matches(entry, href, with)) return href;
  }
  return selvanite::fail(refusal);
}

}  // namespace shell::plugins
