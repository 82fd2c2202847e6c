#include <algorithm>
#include <cstdint>
#include <optional>

#include "desktop/geometry.h"

namespace desktop {
namespace {

bool overlaps(Rect a, Rect b) {
  const std::int64_t ax2 = std::int64_t{a.x} + a.width;
  const std::int64_t ay2 = std::int64_t{a.y} + a.height;
  const std::int64_t bx2 = std::int64_t{b.x} + b.width;
  const std::int64_t by2 = std::int64_t{b.y} + b.height;
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < bx2 && b.x < ax2 && a.y < by2 && b.y < ay2;
}

// The span [start, end] (both included) as a length; 0 when reversed.
std::int32_t span_length(std::int32_t start, std::int32_t end) { return end >= start ? end - start + 1 : 0; }

std::int32_t clamp32(long value) { return static_cast<std::int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

Rect frame_around(Rect client, Insets d) {
  return Rect{client.x - d.left, client.y - d.top, client.width + d.left + d.right, client.height + d.top + d.bottom};
}

Rect client_inside(Rect frame, Insets d) {
  return Rect{frame.x + d.left, frame.y + d.top, std::max(0, frame.width - d.left - d.right),
              std::max(0, frame.height - d.top - d.bottom)};
}

std::optional<Strut> strut_from(std::span<const long> v, Rect screen) {
  Strut s;
  if (v.size() == 12) {
    s = Strut{clamp32(v[0]), clamp32(v[1]), clamp32(v[2]), clamp32(v[3]), clamp32(v[4]),  clamp32(v[5]),
              clamp32(v[6]), clamp32(v[7]), clamp32(v[8]), clamp32(v[9]), clamp32(v[10]), clamp32(v[11])};
    return s;
  }
  if (v.size() == 4) {
    const std::int32_t last_y = screen.y + screen.height - 1;
    const std::int32_t last_x = screen.x + screen.width - 1;
    return Strut{clamp32(v[0]), clamp32(v[1]), clamp32(v[2]), clamp32(v[3]), screen.y, last_y,
                 screen.y,      last_y,        screen.x,      last_x,        screen.x, last_x};
  }
  return std::nullopt;
}

Rect work_area(Rect monitor, std::span<const Strut> struts, Rect screen) {
  std::int64_t left = monitor.x;
  std::int64_t top = monitor.y;
  std::int64_t right = std::int64_t{monitor.x} + monitor.width;
  std::int64_t bottom = std::int64_t{monitor.y} + monitor.height;
  const std::int64_t screen_right = std::int64_t{screen.x} + screen.width;
  const std::int64_t screen_bottom = std::int64_t{screen.y} + screen.height;
  for (const Strut& s : struts) {
    std::int64_t l = left, t = top, r = right, b = bottom;
    if (s.left > 0 &&
        overlaps(monitor, Rect{screen.x, s.left_start_y, s.left, span_length(s.left_start_y, s.left_end_y)})) {
      l = std::max(l, std::int64_t{screen.x} + s.left);
    }
    if (s.right > 0 && overlaps(monitor, Rect{static_cast<std::int32_t>(screen_right - s.right), s.right_start_y,
                                              s.right, span_length(s.right_start_y, s.right_end_y)})) {
      r = std::min(r, screen_right - s.right);
    }
    if (s.top > 0 && overlaps(monitor, Rect{s.top_start_x, screen.y, span_length(s.top_start_x, s.top_end_x), s.top})) {
      t = std::max(t, std::int64_t{screen.y} + s.top);
    }
    if (s.bottom > 0 && overlaps(monitor, Rect{s.bottom_start_x, static_cast<std::int32_t>(screen_bottom - s.bottom),
                                               span_length(s.bottom_start_x, s.bottom_end_x), s.bottom})) {
      b = std::min(b, screen_bottom - s.bottom);
    }
    if (r > l && b > t) {
      left = l, top = t, right = r, bottom = b;
    }
  }
  return Rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
              static_cast<std::int32_t>(bottom - top)};
}

}  // namespace desktop
