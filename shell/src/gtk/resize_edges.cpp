#include "gtk/resize_edges.h"

#include <array>
#include <utility>

namespace shell::gtk {

std::optional<Edge> parse_edge(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, Edge>, 16> names{{
      {"n", Edge::North},
      {"s", Edge::South},
      {"e", Edge::East},
      {"w", Edge::West},
      {"ne", Edge::NorthEast},
      {"nw", Edge::NorthWest},
      {"se", Edge::SouthEast},
      {"sw", Edge::SouthWest},
      {"North", Edge::North},
      {"South", Edge::South},
      {"East", Edge::East},
      {"West", Edge::West},
      {"NorthEast", Edge::NorthEast},
      {"NorthWest", Edge::NorthWest},
      {"SouthEast", Edge::SouthEast},
      {"SouthWest", Edge::SouthWest},
  }};
  for (const auto& [name, edge] : names) {
    if (name == text) return edge;
  }
  return std::nullopt;
}

std::optional<Edge> edge_at(double x, double y, double width, double height, double border) {
  if (x < 0 || y < 0 || x >= width || y >= height || border <= 0) return std::nullopt;
  const double corner = border * 2;
  const bool west = x < border, east = x >= width - border;
  const bool north = y < border, south = y >= height - border;
  const bool near_west = x < corner, near_east = x >= width - corner;
  const bool near_north = y < corner, near_south = y >= height - corner;
  if ((north && near_west) || (west && near_north)) return Edge::NorthWest;
  if ((north && near_east) || (east && near_north)) return Edge::NorthEast;
  if ((south && near_west) || (west && near_south)) return Edge::SouthWest;
  if ((south && near_east) || (east && near_south)) return Edge::SouthEast;
  if (north) return Edge::North;
  if (south) return Edge::South;
  if (west) return Edge::West;
  if (east) return Edge::East;
  return std::nullopt;
}

}  // namespace shell::gtk
