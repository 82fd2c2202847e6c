#pragma once
// TilesState: the managed state of table management, registered by setup before any thread or
// command can reach it. Take its lock only to copy what you need (the grid above all) or to record
// what you did: never across a window move, raise or listing, a wait, or a call into another
// module (hero_table_names included), and never together with another table-management lock.
#include <cstdint>
#include <map>
#include <set>

#include "shell/app.h"
#include "tiles/grid.h"
#include "tiles/shared_values.h"

namespace selvanite::tiles {

// Where the tiles loop put a table, kept for a short time.
struct KeptPlace {
  Instant since;               // when the entry was made, right after the move
  Rect rect;                   // where the table was put
  std::uint8_t put_backs = 0;  // times put back since; never more than 2
  bool operator==(const KeptPlace&) const = default;
};

struct TilesState {
  std::map<desktop::WindowId, Instant> seen;  // when each table was first listed
  std::set<desktop::WindowId> placed;         // tables never placed again as new ones
  std::map<desktop::WindowId, KeptPlace> kept;
  Grid grid;
};

// The registered TilesState, locked until the guard is dropped.
[[nodiscard]] shell::Locked<TilesState> lock_tiles(const shell::AppHandle& app);

}  // namespace selvanite::tiles
