#pragma once
// The application icon's pixels as the build embeds them from icons-public/32x32.png.
#include <cstdint>
#include <span>

namespace selvanite::config::detail {

struct IconPixels {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;  // top row first
};

[[nodiscard]] IconPixels embedded_icon_pixels();

}  // namespace selvanite::config::detail
