#pragma once
// The deep-link rule: which launch arguments carry a link of the program's schemes.
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace shell::plugins {

// Every scheme of the "deep-link" settings' "desktop" member: one group {"schemes": [...]} or a
// list of groups; a group's "schemes" may also be a single text. Anything else counts for none.
[[nodiscard]] std::vector<std::string> deep_link_schemes(const nlohmann::json& settings);

// With exactly two entries (the program path and one argument) whose second parses as an absolute
// URL with one of the schemes (compared exactly; the parser lower-cases the URL's scheme): the
// URL in its normalised form.
[[nodiscard]] std::optional<std::string> deep_link_of(std::span<const std::string> args,
                                                      std::span<const std::string> schemes);

}  // namespace shell::plugins
