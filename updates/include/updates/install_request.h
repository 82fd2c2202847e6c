#pragma once
// Install on request (the command update_install_and_restart): brings the pending installer up to
// date with a release check of its own, then starts it with "/P" "/UPDATE" "/R" and ends the
// program with code 0, leaving it to the installer to start the program again. Blocking: it runs
// as a task, never on the event-loop thread.
#include <string_view>

#include "base/error.h"
#include "shell/app.h"
#include "updates/update_client.h"

namespace selvanite::updates {

inline constexpr std::string_view no_update_ready = "no update is ready";

// Null for the page on success (the program is ending); otherwise the page's error text:
// "pending slot poisoned: …", "no update is ready" or "could not start the installer: …". An
// installer that could not be started goes back into the slot unless another was stored
// meanwhile, so that a retry needs no new download. One install at a time: a call made while
// another is under way waits for it, and once one has started an installer for this program
// (which is ending), every later call answers "no update is ready" without a check: never a
// second installer. The same once the main window has closed, also for a call whose check was
// under way then: what it downloaded is not started.
Result<void> update_install_and_restart(const shell::AppHandle& app, const UpdateLimits& limits = {});
// The same with the check's client settings given.
Result<void> update_install_and_restart(const shell::AppHandle& app, const Result<UpdateClientSettings>& settings);

}  // namespace selvanite::updates
