#pragma once
// The main window's close handler: closing the main window starts a pending installer silently
// and ends the whole program (overlays and the opponent window with it) with exit code 0.
#include "shell/app.h"

namespace selvanite::updates {

// Acts on a close request only: keeps the window from closing itself, takes the pending
// installer and starts it with "/S" "/UPDATE", then asks the shell to end the application with
// code 0 whatever happened. Its lines go to standard error only. It never waits for a download:
// an Update call still checking or downloading starts nothing afterwards, and when an installer
// has already started (or is being started) for this program, the close starts none.
void on_main_close(const shell::AppHandle& app, shell::WindowEvent& event);

// The listener to attach to the window "main"; it reaches the application through a weak
// reference, so the window's listener list never keeps the application alive.
[[nodiscard]] shell::WindowEventHandler main_close_handler(const shell::AppHandle& app);

}  // namespace selvanite::updates
