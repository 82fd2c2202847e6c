#pragma once
// Automatic placement. While the grid's "auto" switch is on, once a second: tables that the loop
// placed and that something moved away within 8 s are put back (twice at most); tables open for
// 1.5 s are placed into the cells with the fewest played tables; otherwise one played table of a
// crowded cell is sent to a cell without a played table.
#include <chrono>

#include "desktop/desktop.h"
#include "shell/app.h"
#include "tiles/shared_values.h"

namespace selvanite::tiles {

inline constexpr std::chrono::seconds tiles_period{1};
// How long a new table is left alone before it is placed.
inline constexpr std::chrono::milliseconds settle_time{1500};
// How long the loop keeps a table where it put it, and how often it puts it back at most.
inline constexpr std::chrono::seconds keep_span{8};
inline constexpr std::uint8_t most_put_backs = 2;
// A kept table counts as moved away when a side or its size is off by more than this.
inline constexpr std::int32_t put_back_slack = 4;

// One tick at `now` (TilesState, MoveStart and PopState are read and written under their locks,
// each alone and never across a window call). Does nothing while "auto" is off.
void tiles_tick(const shell::AppHandle& app, desktop::Desktop& desktop, Instant now);

// The tiles thread: sleeps a period, ticks, for ever. Its desktop is made at the first tick with
// "auto" on; a failure of a tick is logged and the next tick comes as usual.
void tiles_loop(const shell::AppHandle& app);

}  // namespace selvanite::tiles
