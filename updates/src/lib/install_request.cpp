#include "updates/install_request.h"

#include "base/log.h"
#include "updates/installer_launch.h"
#include "updates/pending_installer.h"
#include "updates/release_check.h"
#include "updates/update_events.h"

namespace selvanite::updates {

Result<void> update_install_and_restart(const shell::AppHandle& app, const UpdateLimits& limits) {
  auto settings = update_client_settings(app);
  if (settings) settings->limits = limits;
  return update_install_and_restart(app, settings);
}

Result<void> update_install_and_restart(const shell::AppHandle& app, const Result<UpdateClientSettings>& settings) {
  (void)check_for_update(app, settings);
  emit_update_phase(app, starting_installer_phase);
  auto taken = take_pending();
  if (!taken) return fail("pending slot poisoned: " + taken.error().text);
  if (!*taken) return fail(std::string(no_update_ready));
  PendingUpdate update = std::move(**taken);
  auto launched = launch_installer(update.version, update.bytes, true);
  if (!launched) {
    (void)restore_pending(std::move(update));
    return fail("could not start the installer: " + launched.error().text);
  }
  write_stderr_line("[updates] installing " + update.version + " with restart");
  app.exit(0);
  return {};
}

}  // namespace selvanite::updates
