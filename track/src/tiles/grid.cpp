#include "tiles/grid.h"

#include <array>
#include <limits>

#include "base/json_reader.h"

namespace selvanite::tiles {
namespace {

using Json = nlohmann::json;

Result<bool> decode_switch(const Json& value) {
  if (!value.is_boolean()) return fail(json_reader::invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Result<std::uint32_t> decode_count(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_unsigned: {
      const auto count = value.get<std::uint64_t>();
      if (count > std::numeric_limits<std::uint32_t>::max()) return fail(json_reader::invalid_value(value, "u32"));
      return static_cast<std::uint32_t>(count);
    }
    case Json::value_t::number_integer:
      if (value.get<std::int64_t>() >= 0) return static_cast<std::uint32_t>(value.get<std::int64_t>());
      return fail(json_reader::invalid_value(value, "u32"));
    default: return fail(json_reader::invalid_type(value, "u32"));
  }
}

Result<std::map<std::string, std::uint32_t>> decode_cells(const Json& value) {
  if (!value.is_object()) return fail(json_reader::invalid_type(value, "a map"));
  std::map<std::string, std::uint32_t> cells;
  for (const auto& [key, count] : value.items()) {
    auto decoded = decode_count(count);
    if (!decoded) return std::unexpected(decoded.error());
    cells.insert_or_assign(key, *decoded);
  }
  return cells;
}

Result<void> decode_member(std::size_t index, const Json& value, Grid& grid) {
  if (index == 0) {
    auto cells = decode_cells(value);
    if (!cells) return std::unexpected(cells.error());
    grid.cells = std::move(*cells);
    return {};
  }
  auto on = decode_switch(value);
  if (!on) return std::unexpected(on.error());
  (index == 1 ? grid.auto_place : index == 2 ? grid.pop : grid.hover) = *on;
  return {};
}

constexpr std::array<std::string_view, 4> members{"cells", "auto", "pop", "hover"};

}  // namespace

Result<Grid> decode_grid(const Json& value) {
  Grid grid;
  if (value.is_array()) {
    if (value.size() > members.size()) {
      return fail(json_reader::invalid_length(value.size(), "fewer elements in array"));
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto r = decode_member(i, value[i], grid); !r) return std::unexpected(r.error());
    }
    return grid;
  }
  if (!value.is_object()) return fail(json_reader::invalid_type(value, "struct Grid"));
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto found = value.find(std::string(members[i]));
    if (found == value.end()) continue;
    if (auto r = decode_member(i, *found, grid); !r) return std::unexpected(r.error());
  }
  return grid;
}

}  // namespace selvanite::tiles
