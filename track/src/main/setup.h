#pragma once
#include "shell/app.h"

namespace selvanite::app {

// Runs once on the event-loop thread when the loop is ready and the main window exists: the
// persisted state, the managed states, start at logon, "--minimized", the log folder, the update
// paths, the hotkeys, the close handler and the worker threads.
shell::Result<void> setup(const shell::AppHandle& app);

}  // namespace selvanite::app
