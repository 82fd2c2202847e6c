#include <string>

#include "reader/layout.h"

namespace selvanite::reader {

std::vector<Point> Layout::cards_at(std::uint64_t seats, float width, float height) const {
  // Every step is held as a 32-bit float, in this order, so that the points come out bit-exact.
  float f = 1.0F;
  if (anchor) {
    const float r = (*anchor)[1] / (*anchor)[0];
    const float p = width * r;
    f = p / height;
  }
  const auto entry = tables.find(std::to_string(seats));
  if (entry == tables.end()) return {};
  std::vector<Point> points;
  points.reserve(entry->second.size());
  for (const Seat& seat : entry->second) {
    float t = 1.0F - seat.stack_y;
    t = t - cards.dy;
    t = t * f;
    points.push_back({seat.stack_x, 1.0F - t});
  }
  return points;
}

}  // namespace selvanite::reader
