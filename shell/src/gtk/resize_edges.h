#pragma once
// The edges from which a window without a native frame is resized.
#include <optional>
#include <string_view>

namespace shell::gtk {

enum class Edge { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

// "n", "s", "e", "w", "ne", "nw", "se", "sw", or the spelled-out names ("North", "SouthEast").
[[nodiscard]] std::optional<Edge> parse_edge(std::string_view text);

// The edge under a point of a width x height area, within `border` pixels of its sides; corners
// take twice the border along each side so they are easy to hit.
[[nodiscard]] std::optional<Edge> edge_at(double x, double y, double width, double height, double border);

}  // namespace shell::gtk
