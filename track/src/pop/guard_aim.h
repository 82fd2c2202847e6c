#pragma once
// Which young guard entry a key or a click is aimed at: the rule that the input guard applies to
// every press it sees, and that a registered accelerator's press obeys before its action runs.
// An entry whose raise is awaited counts only while its table is seen up: a table that the window
// manager left below another never takes the player's input away from that other.
#include <cstdint>
#include <vector>

#include "desktop/desktop.h"
#include "tiles/shared_values.h"

namespace selvanite::pop {

// The guard entries younger than the guard span at `now`, in the order of arrival.
[[nodiscard]] std::vector<tiles::RecentTable> young_guard_entries(tiles::Instant now);

// The first young entry that a key aims at: its table is in front, or under the cursor.
[[nodiscard]] desktop::WindowId guarded_for_key(desktop::Desktop& desktop, tiles::Instant now);

// The first young entry whose table holds the point.
[[nodiscard]] desktop::WindowId guarded_for_click(desktop::Desktop& desktop, desktop::Point at, tiles::Instant now);

// Whether a table that the guard awaits has come up: no poker table lies above it any more.
[[nodiscard]] bool came_up(desktop::Desktop& desktop, desktop::WindowId table);

// For a registered accelerator's press (the key by its virtual-key code): when the key is aimed
// at a young table, logs the guard's line and answers true (its action must not run). Asks the
// calling thread's desktop only while an entry is young.
[[nodiscard]] bool guard_drops_shortcut(std::uint32_t vk, tiles::Instant now);

}  // namespace selvanite::pop
