#pragma once
// The icon of every window that the program opens without an icon of its own.
#include <cstdint>
#include <optional>
#include <span>

#include "shell/context.h"

namespace selvanite::config {

// The 32 x 32 application icon; none when the built-in image is unusable.
[[nodiscard]] std::optional<shell::Icon> default_window_icon();

// An icon from RGBA pixels, top row first. Pixels of which none carries any alpha count as fully
// opaque. None when the size is not positive or the pixel count does not fit it.
[[nodiscard]] std::optional<shell::Icon> icon_from_rgba(int width, int height, std::span<const std::uint8_t> rgba);

}  // namespace selvanite::config
