#pragma once
// One overlay window per matched table: each pass closes the overlays whose table was not
// matched, opens one for a new match, hands an overlay over to its table's new window, and sends
// fresh data ("hud") to the overlays whose file was sent to the web service in the pass. Runs on
// the refresh thread; the HudState lock is held only for short reads and writes, never across a
// window call.
//
// An overlay is an unmanaged window (override-redirect), created hidden and click-through, with a
// clear page; the tracking loop places, shows, hides and stacks it. Its WM_TRANSIENT_FOR names
// the table, but nothing hides or stacks an unmanaged window with its owner, so `owned` stays
// false and the tracking loop does all of it.
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "hud/matching.h"
#include "shell/app.h"
#include "shell/window_options.h"

namespace selvanite::hud {

inline constexpr char overlay_page[] = "hud.html";

// How an overlay window is built (hidden, undecorated, clear, never focused, off the taskbar).
[[nodiscard]] shell::WindowOptions overlay_window_options(std::string label, const std::string& product_name);

// Keeps the overlays equal to the matches; `picked` are the file labels sent in this pass.
void update_overlays(const shell::AppHandle& app, desktop::Desktop& desktop, const std::vector<TableMatch>& matches,
                     const std::vector<std::string>& picked);

// Asks the window with that label, if there is one, to close. Callers remove its Overlay first.
void close_overlay(const shell::AppHandle& app, const std::string& label);

// Forgets every cached table and closes every overlay (the HUD is off or nobody is signed in).
void close_all_overlays(const shell::AppHandle& app);

}  // namespace selvanite::hud
