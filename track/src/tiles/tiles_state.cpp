#include "tiles/tiles_state.h"

namespace selvanite::tiles {

shell::Locked<TilesState> lock_tiles(const shell::AppHandle& app) { return app.lock<TilesState>(); }

}  // namespace selvanite::tiles
