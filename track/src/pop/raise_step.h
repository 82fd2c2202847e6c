#pragma once
// The raise step of the pop: brings one waiting table to the top of the ordinary windows, without
// the keyboard and without moving it, where that buries no table that waits longer and does not
// jump under the player's hand.
#include <chrono>
#include <cstdint>

#include "desktop/desktop.h"
#include "tiles/shared_values.h"

namespace selvanite::pop {

using desktop::Rect;
using desktop::WindowId;
using tiles::Instant;

// Two windows overlap beyond this margin on every side.
inline constexpr std::int32_t overlap_margin = 12;
// Input this recent keeps a table from coming up under the cursor or over the window in front.
inline constexpr std::chrono::milliseconds recent_input_span{400};
// A raised table is raised again only this long after, and only when a table covers it.
inline constexpr std::chrono::milliseconds raise_again_after{600};
// How long a raise that arms the guard waits for the guard to hold input first.
inline constexpr std::chrono::milliseconds guard_ready_wait{100};
// A table that the guard was armed for counts as not brought up once the window manager has
// left it below a table this long after the request.
inline constexpr std::chrono::milliseconds raise_seen_within{400};
// A table waits at most this long (whole seconds of its age).
inline constexpr std::chrono::seconds longest_wait{30};

// Whether the two rectangles, each shrunk by the margin on every side, intersect with an area.
[[nodiscard]] bool inset_overlap(Rect a, Rect b);

// Whether a poker table that is visible, not minimised and owns itself lies above the window and
// overlaps it beyond the margin.
[[nodiscard]] bool covered_by_table(desktop::Desktop& desktop, WindowId window);

// One raise step at `now`, `foreground` being the window in front as the tick read it. A table
// raised over another table arms the guard awaiting its raise.
void raise_step(desktop::Desktop& desktop, WindowId foreground, Instant now);

// The guard entries that await their raise: one whose table no table covers any more is confirmed
// (guarded from now on); one whose table is still covered after raise_seen_within is disarmed, so
// that the player's input at a table that did not come up reaches it.
void follow_raise_guards(desktop::Desktop& desktop, Instant now);

}  // namespace selvanite::pop
