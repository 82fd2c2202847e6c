#pragma once
// The JSON reader's own error texts, shared by every strict decoder of page arguments so that a
// type or range mismatch reads the same everywhere ("invalid type: string \"x\", expected a boolean").
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace selvanite::json_reader {

// How a value is named in a mismatch: "boolean `true`", "integer `5`", "floating point `2.5`",
// "string \"abc\"", "null", "sequence", "map".
[[nodiscard]] std::string describe(const nlohmann::json& value);

// "invalid type: " + describe(value) + ", expected " + expected
[[nodiscard]] std::string invalid_type(const nlohmann::json& value, std::string_view expected);
// "invalid value: " + describe(value) + ", expected " + expected
[[nodiscard]] std::string invalid_value(const nlohmann::json& value, std::string_view expected);
// "invalid length N, expected " + expected
[[nodiscard]] std::string invalid_length(std::size_t length, std::string_view expected);
// "missing field `NAME`"
[[nodiscard]] std::string missing_field(std::string_view name);

}  // namespace selvanite::json_reader
