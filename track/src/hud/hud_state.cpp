#include "hud/hud_state.h"

namespace selvanite::hud {

shell::Locked<HudState> lock_hud(const shell::AppHandle& app) { return app.lock<HudState>(); }

}  // namespace selvanite::hud
