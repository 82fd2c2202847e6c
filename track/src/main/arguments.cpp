#include "main/arguments.h"

#include <limits>

#include "base/json_reader.h"

namespace selvanite::app {
namespace {

using Json = nlohmann::json;

constexpr std::string_view expected_text = "a string";
constexpr std::string_view expected_sequence = "a sequence";

}  // namespace

Arguments::Arguments(std::string_view command, const shell::CommandBody& body) : m_command(command), m_body(body) {}

Error Arguments::error(std::string_view key, std::string_view reason) const {
  std::string text = "invalid args `";
  text.append(key);
  text.append("` for command `");
  text.append(m_command);
  text.append("`: ");
  text.append(reason);
  return Error{std::move(text)};
}

Result<const Json*> Arguments::member(std::string_view key, bool optional) const {
  const auto* json = std::get_if<Json>(&m_body);
  if (!json) {
    return std::unexpected(error(key, "command " + std::string(m_command) + " expected a value for key " +
                                          std::string(key) + " but the IPC call used a bytes payload"));
  }
  if (json->is_object()) {
    if (const auto found = json->find(key); found != json->end()) return &*found;
  }
  if (optional) return nullptr;
  return std::unexpected(error(key, "command " + std::string(m_command) + " missing required key " + std::string(key)));
}

Result<std::string> Arguments::text(std::string_view key) const {
  auto found = member(key, false);
  if (!found) return std::unexpected(found.error());
  const Json& value = **found;
  if (!value.is_string()) return std::unexpected(error(key, json_reader::invalid_type(value, expected_text)));
  return value.get<std::string>();
}

Result<std::optional<std::string>> Arguments::optional_text(std::string_view key) const {
  auto found = member(key, true);
  if (!found) return std::unexpected(found.error());
  const Json* value = *found;
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(error(key, json_reader::invalid_type(*value, expected_text)));
  return std::optional<std::string>(value->get<std::string>());
}

Result<bool> Arguments::flag(std::string_view key) const {
  auto found = member(key, false);
  if (!found) return std::unexpected(found.error());
  const Json& value = **found;
  if (!value.is_boolean()) return std::unexpected(error(key, json_reader::invalid_type(value, "a boolean")));
  return value.get<bool>();
}

Result<std::uint32_t> Arguments::count(std::string_view key) const {
  auto found = member(key, false);
  if (!found) return std::unexpected(found.error());
  const Json& value = **found;
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(number);
    return std::unexpected(error(key, json_reader::invalid_value(value, "u32")));
  }
  if (value.is_number_integer()) {  // negative
    return std::unexpected(error(key, json_reader::invalid_value(value, "u32")));
  }
  return std::unexpected(error(key, json_reader::invalid_type(value, "u32")));
}

Result<double> Arguments::number(std::string_view key) const {
  auto found = member(key, false);
  if (!found) return std::unexpected(found.error());
  const Json& value = **found;
  if (!value.is_number()) return std::unexpected(error(key, json_reader::invalid_type(value, "f64")));
  return value.get<double>();
}

Result<Rows> Arguments::rows(std::string_view key) const {
  auto found = member(key, false);
  if (!found) return std::unexpected(found.error());
  const Json& value = **found;
  if (!value.is_array()) return std::unexpected(error(key, json_reader::invalid_type(value, expected_sequence)));
  Rows rows;
  rows.reserve(value.size());
  for (const Json& row : value) {
    if (!row.is_array()) return std::unexpected(error(key, json_reader::invalid_type(row, expected_sequence)));
    std::vector<std::string>& texts = rows.emplace_back();
    texts.reserve(row.size());
    for (const Json& cell : row) {
      if (!cell.is_string()) return std::unexpected(error(key, json_reader::invalid_type(cell, expected_text)));
      texts.push_back(cell.get<std::string>());
    }
  }
  return rows;
}

Result<Json> Arguments::value(std::string_view key) const {
  auto found = member(key, false);
  if (!found) return std::unexpected(found.error());
  return **found;
}

Result<std::vector<std::array<double, 4>>> Arguments::panels(std::string_view key) const {
  auto found = member(key, false);
  if (!found) return std::unexpected(found.error());
  const Json& value = **found;
  if (!value.is_array()) return std::unexpected(error(key, json_reader::invalid_type(value, expected_sequence)));
  std::vector<std::array<double, 4>> panels;
  panels.reserve(value.size());
  for (const Json& panel : value) {
    if (!panel.is_array()) return std::unexpected(error(key, json_reader::invalid_type(panel, "an array of length 4")));
    if (panel.size() < 4)
      return std::unexpected(error(key, json_reader::invalid_length(panel.size(), "an array of length 4")));
    if (panel.size() > 4)
      return std::unexpected(error(key, json_reader::invalid_length(panel.size(), "fewer elements in array")));
    std::array<double, 4>& rect = panels.emplace_back();
    for (std::size_t i = 0; i < 4; ++i) {
      if (!panel[i].is_number()) return std::unexpected(error(key, json_reader::invalid_type(panel[i], "f64")));
      rect[i] = panel[i].get<double>();
    }
  }
  return panels;
}

Result<std::map<std::string, std::string>> Arguments::texts_by_name(std::string_view key) const {
  auto found = member(key, false);
  if (!found) return std::unexpected(found.error());
  const Json& value = **found;
  if (!value.is_object()) return std::unexpected(error(key, json_reader::invalid_type(value, "a map")));
  std::map<std::string, std::string> texts;
  for (const auto& [name, text] : value.items()) {
    if (!text.is_string()) return std::unexpected(error(key, json_reader::invalid_type(text, expected_text)));
    texts.emplace(name, text.get<std::string>());
  }
  return texts;
}

}  // namespace selvanite::app
