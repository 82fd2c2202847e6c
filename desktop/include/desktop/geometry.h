#pragma once
// Pure geometry of the desktop layer: frames around client areas and work areas less docked bars.
#include <cstdint>
#include <span>

#include "desktop/desktop.h"

namespace desktop {

// Space the decorations take around a client area.
struct Insets {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const Insets&, const Insets&) = default;
};

// The frame around a client area.
[[nodiscard]] Rect frame_around(Rect client, Insets decorations);
// The client area inside a frame; never negative in size.
[[nodiscard]] Rect client_inside(Rect frame, Insets decorations);

// Space a docked bar reserves at the edges of the whole screen (EWMH partial strut): a thickness
// per edge and, along that edge, the first and last pixel it covers (both included).
struct Strut {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  std::int32_t left_start_y = 0;
  std::int32_t left_end_y = 0;
  std::int32_t right_start_y = 0;
  std::int32_t right_end_y = 0;
  std::int32_t top_start_x = 0;
  std::int32_t top_end_x = 0;
  std::int32_t bottom_start_x = 0;
  std::int32_t bottom_end_x = 0;
  friend bool operator==(const Strut&, const Strut&) = default;
};

// A strut from the twelve numbers of a partial strut, or from the four of a legacy strut (which
// covers its whole edge of the screen); none for any other count.
[[nodiscard]] std::optional<Strut> strut_from(std::span<const long> values, Rect screen);

// The monitor less every strut that reaches into it. Each bar's reserved rectangle is cut from the
// side of the monitor it lies on; a bar that would leave no room is ignored.
[[nodiscard]] Rect work_area(Rect monitor, std::span<const Strut> struts, Rect screen);

}  // namespace desktop
