#include "plugins/deep_link_rule.h"

#include <algorithm>

#include "shell/url.h"

namespace shell::plugins {
namespace {

void add_group(const nlohmann::json& group, std::vector<std::string>& schemes) {
  if (!group.is_object()) return;
  const auto found = group.find("schemes");
  if (found == group.end()) return;
  if (found->is_string()) {
    schemes.push_back(found->get<std::string>());
  } else if (found->is_array()) {
    for (const auto& scheme : *found) {
      if (scheme.is_string()) schemes.push_back(scheme.get<std::string>());
    }
  }
}

}  // namespace

std::vector<std::string> deep_link_schemes(const nlohmann::json& settings) {
  std::vector<std::string> schemes;
  if (!settings.is_object()) return schemes;
  const auto desktop = settings.find("desktop");
  if (desktop == settings.end()) return schemes;
  if (desktop->is_array()) {
    for (const auto& group : *desktop) add_group(group, schemes);
  } else {
    add_group(*desktop, schemes);
  }
  return schemes;
}

std::optional<std::string> deep_link_of(std::span<const std::string> args, std::span<const std::string> schemes) {
  if (args.size() != 2) return std::nullopt;
  const auto url = parse_url(args[1]);
  if (!url) return std::nullopt;
  if (std::find(schemes.begin(), schemes.end(), url->scheme) == schemes.end()) return std::nullopt;
  return url->href();
}

}  // namespace shell::plugins
