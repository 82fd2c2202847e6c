#pragma once
// Where an overlay goes over its table, pure geometry: the table's client area grown by a quarter
// of its size on every side (the spill), the inner area that another window must cover to keep the
// overlay below it, the hit test of the cursor on the overlay's panels and the input shape that
// lets the mouse through everywhere else.
#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/desktop.h"
#include "hud/hud_state.h"
#include "shell/geometry.h"

namespace selvanite::hud {

inline constexpr std::int32_t inner_margin = 12;

struct Spill {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Spill&, const Spill&) = default;
};

// A quarter of the width and height, halves away from zero, saturated to 32 bits.
[[nodiscard]] Spill spill_of(const shell::Bounds& table);
// The table grown by the spill on every side.
[[nodiscard]] shell::Bounds overlay_bounds(const shell::Bounds& table);
// The table shrunk by the inner margin on every side (empty, even inverted, for small tables).
struct Edges {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};
[[nodiscard]] Edges inner_edges(const shell::Bounds& table);
[[nodiscard]] Edges edges_of(const desktop::Rect& rect);
// Overlap with positive area: touching edges do not overlap.
[[nodiscard]] bool overlaps(const Edges& a, const Edges& b);

// Whether the cursor is on one of the panels (page pixels times the scale, from the overlay's
// corner; both ends included) of an overlay over a table at `table`.
[[nodiscard]] bool over_panel(const shell::Bounds& table, double scale, const std::vector<Panel>& panels,
                              desktop::Point cursor);

// The panels as an input shape: physical pixels from the overlay's inner corner, rounded outwards
// and clamped to the overlay's size; empty panels and unreadable numbers are left out.
[[nodiscard]] std::vector<shell::Bounds> input_shape(const std::vector<Panel>& panels, double scale,
                                                     const shell::Bounds& overlay);

}  // namespace selvanite::hud
