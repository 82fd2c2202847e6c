#pragma once
#include <string>
#include <vector>

#include "shell/app.h"

namespace selvanite::app {

// Runs once on the event-loop thread when the loop is ready and the main window exists, in this
// order: the deep-link scheme, "state.json", the managed states (Shared, HudState, TilesState),
// start at logon, "--minimized", the log folder, the update paths, the update thread, the hotkeys,
// the close handler, the worker threads. An unresolvable data or log folder is returned as the
// error; a thread that cannot be created ends the process with code 101.
shell::Result<void> setup(const shell::AppHandle& app);

// Whether an argument asks for a minimised start: exactly "--minimized".
[[nodiscard]] bool asks_minimized(const std::vector<std::string>& args);

}  // namespace selvanite::app
