#include "updates/install_request.h"

#include "base/log.h"
#include "updates/install_gate.h"
#include "updates/installer_launch.h"
#include "updates/pending_installer.h"
#include "updates/release_check.h"
#include "updates/update_events.h"

namespace selvanite::updates {
namespace {

Result<void> install_now(const shell::AppHandle& app, const Result<UpdateClientSettings>& settings) {
  (void)check_for_update(app, settings);
  emit_update_phase(app, starting_installer_phase);
  Result<void> installed = fail(std::string(no_update_ready));  // when the main window closed meanwhile
  (void)launch_once(app, InstallTaker::update_command, [&] {
    auto taken = take_pending();
    if (!taken) {
      installed = fail("pending slot poisoned: " + taken.error().text);
      return false;
    }
    if (!*taken) return false;
    PendingUpdate update = std::move(**taken);
    auto launched = launch_installer(update.version, update.bytes, true);
    if (!launched) {
      (void)restore_pending(std::move(update));
      installed = fail("could not start the installer: " + launched.error().text);
      return false;
    }
    write_stderr_line("[updates] installing " + update.version + " with restart");
    app.exit(0);
    installed = {};
    return true;
  });
  return installed;
}

}  // namespace

Result<void> update_install_and_restart(const shell::AppHandle& app, const UpdateLimits& limits) {
  auto settings = update_client_settings(app);
  if (settings) settings->limits = limits;
  return update_install_and_restart(app, settings);
}

Result<void> update_install_and_restart(const shell::AppHandle& app, const Result<UpdateClientSettings>& settings) {
  const auto turn = take_install_turn(app);
  if (!turn) return fail(std::string(no_update_ready));
  return install_now(app, settings);
}

}  // namespace selvanite::updates
