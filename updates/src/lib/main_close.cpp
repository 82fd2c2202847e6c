#include "updates/main_close.h"

#include <memory>
#include <vector>

#include "base/log.h"
#include "updates/install_gate.h"
#include "updates/installer_launch.h"
#include "updates/pending_installer.h"

namespace selvanite::updates {
namespace {

// The program is ending: the taken installer's memory goes with the process instead of being
// handed back while the installer starts. Closes run on the event-loop thread only.
void keep_until_exit(PendingUpdate update) {
  static auto* leaving = new std::vector<PendingUpdate>();
  leaving->push_back(std::move(update));
}

}  // namespace

void on_main_close(const shell::AppHandle& app, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested) return;
  event.prevent_close = true;
  // An Update call still downloading is dropped: nothing it fetches is started after this.
  (void)launch_once(app, InstallTaker::main_close, [] {
    auto taken = take_pending();
    if (!taken) {
      write_stderr_line("[updates] pending slot poisoned: " + taken.error().text);
      return false;
    }
    if (!*taken) return false;
    PendingUpdate update = std::move(**taken);
    auto launched = launch_installer(update.version, update.bytes, false);
    write_stderr_line(launched
                          ? "[updates] installing " + update.version + " on exit (" + launched->string() + ")"
                          : "[updates] could not start installer for " + update.version + ": " + launched.error().text);
    keep_until_exit(std::move(update));
    return launched.has_value();
  });
  app.exit(0);
}

shell::WindowEventHandler main_close_handler(const shell::AppHandle& app) {
  // A weak reference: the window's listener must not keep the application alive.
  return [core = std::weak_ptr<shell::AppCore>(app.core())](shell::WindowEvent& event) {
    if (auto alive = core.lock()) on_main_close(shell::AppHandle(std::move(alive)), event);
  };
}

}  // namespace selvanite::updates
