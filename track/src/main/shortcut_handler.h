#pragma once
// The handler the global-shortcut plugin calls for each shortcut event.
#include "shell/plugins.h"

namespace selvanite::app {

// Runs the hotkey action bound to a pressed shortcut (on the event-loop thread).
void on_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut, shell::ShortcutState state);

}  // namespace selvanite::app
