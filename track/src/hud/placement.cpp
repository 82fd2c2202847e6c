#include "hud/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "hud/payload.h"

namespace selvanite::hud {
namespace {

std::int32_t saturate(double value) {
  if (std::isnan(value)) return 0;
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(value, low, high));
}

std::int32_t saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Spill spill_of(const shell::Bounds& table) {
  return Spill{saturate(std::round(table.width * spill_share)), saturate(std::round(table.height * spill_share))};
}

shell::Bounds overlay_bounds(const shell::Bounds& table) {
  const Spill s = spill_of(table);
  return shell::Bounds{saturate(std::int64_t{table.x} - s.x), saturate(std::int64_t{table.y} - s.y),
                       saturate(std::int64_t{table.width} + 2 * std::int64_t{s.x}),
                       saturate(std::int64_t{table.height} + 2 * std::int64_t{s.y})};
}

Edges inner_edges(const shell::Bounds& table) {
  return Edges{std::int64_t{table.x} + inner_margin, std::int64_t{table.y} + inner_margin,
               std::int64_t{table.x} + table.width - inner_margin, std::int64_t{table.y} + table.height - inner_margin};
}

Edges edges_of(const desktop::Rect& rect) {
  return Edges{rect.x, rect.y, std::int64_t{rect.x} + rect.width, std::int64_t{rect.y} + rect.height};
}

bool overlaps(const Edges& a, const Edges& b) {
  return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
}

bool over_panel(const shell::Bounds& table, double scale, const std::vector<Panel>& panels, desktop::Point cursor) {
  const Spill s = spill_of(table);
  const double ox = static_cast<double>(table.x) - s.x;
  const double oy = static_cast<double>(table.y) - s.y;
  const double cx = cursor.x;
  const double cy = cursor.y;
  return std::any_of(panels.begin(), panels.end(), [&](const Panel& p) {
    const double left = ox + p[0] * scale;
    const double top = oy + p[1] * scale;
    return left <= cx && cx <= left + p[2] * scale && top <= cy && cy <= top + p[3] * scale;
  });
}

std::vector<shell::Bounds> input_shape(const std::vector<Panel>& panels, double scale, const shell::Bounds& overlay) {
  std::vector<shell::Bounds> shape;
  const double width = std::max(0, overlay.width);
  const double height = std::max(0, overlay.height);
  for (const Panel& p : panels) {
    const double left = std::clamp(std::floor(p[0] * scale), 0.0, width);
    const double top = std::clamp(std::floor(p[1] * scale), 0.0, height);
    const double right = std::clamp(std::ceil((p[0] + p[2]) * scale), 0.0, width);
    const double bottom = std::clamp(std::ceil((p[1] + p[3]) * scale), 0.0, height);
    // A NaN fails every comparison: such a panel is left out with the empty ones.
    if (!(right > left) || !(bottom > top)) continue;
    shape.push_back(shell::Bounds{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                                  static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)});
  }
  return shape;
}

}  // namespace selvanite::hud
