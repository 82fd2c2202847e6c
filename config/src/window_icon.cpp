#include "config/window_icon.h"

#include "icon_pixels.h"

namespace selvanite::config {

std::optional<shell::Icon> icon_from_rgba(int width, int height, std::span<const std::uint8_t> rgba) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const auto pixel_count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (rgba.size() != pixel_count * 4) return std::nullopt;
  shell::Icon icon{width, height, std::vector<std::uint8_t>(rgba.begin(), rgba.end())};
  bool any_alpha = false;
  for (std::size_t i = 3; i < icon.rgba.size() && !any_alpha; i += 4) any_alpha = icon.rgba[i] != 0;
  if (!any_alpha) {
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) icon.rgba[i] = 255;
  }
  return icon;
}

std::optional<shell::Icon> default_window_icon() {
  const detail::IconPixels pixels = detail::embedded_icon_pixels();
  return icon_from_rgba(pixels.width, pixels.height, pixels.rgba);
}

}  // namespace selvanite::config
