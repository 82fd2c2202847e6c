#pragma once
// The named arguments of one command call, decoded by the dispatcher's rules: each argument is the
// member of the arguments object whose key equals its key exactly; other members are ignored. A
// failure is the argument error "invalid args `KEY` for command `NAME`: REASON".
#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "shell/command.h"

namespace selvanite::app {

using Rows = std::vector<std::vector<std::string>>;

class Arguments {
 public:
  // Both are referenced, not copied: they must outlive this object.
  Arguments(std::string_view command, const shell::CommandBody& body);

  [[nodiscard]] Result<std::string> text(std::string_view key) const;
  // A string, null or no member at all (none).
  [[nodiscard]] Result<std::optional<std::string>> optional_text(std::string_view key) const;
  [[nodiscard]] Result<bool> flag(std::string_view key) const;
  // An integer from 0 to 4294967295.
  [[nodiscard]] Result<std::uint32_t> count(std::string_view key) const;
  // Any JSON number; an integer is converted.
  [[nodiscard]] Result<double> number(std::string_view key) const;
  // An array of arrays of strings.
  [[nodiscard]] Result<Rows> rows(std::string_view key) const;
  // Any JSON value, unchanged.
  [[nodiscard]] Result<nlohmann::json> value(std::string_view key) const;
  // An array of [left, top, width, height] arrays of four numbers each.
  [[nodiscard]] Result<std::vector<std::array<double, 4>>> panels(std::string_view key) const;
  // An object whose every member value is a string.
  [[nodiscard]] Result<std::map<std::string, std::string>> texts_by_name(std::string_view key) const;

  // The argument error of KEY: "invalid args `KEY` for command `NAME`: REASON".
  [[nodiscard]] Error error(std::string_view key, std::string_view reason) const;

 private:
  // The member, or null when it is absent and absence is allowed.
  [[nodiscard]] Result<const nlohmann::json*> member(std::string_view key, bool optional) const;

  std::string_view m_command;
  const shell::CommandBody& m_body;
};

}  // namespace selvanite::app
