#include "updates/main_close.h"

#include <memory>

namespace selvanite::updates {

void on_main_close(const shell::AppHandle& app, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested) return;
  event.prevent_close = true;
  // A pending installer is started here, silently, once installing on quit is in place.
  app.exit(0);
}

shell::WindowEventHandler main_close_handler(const shell::AppHandle& app) {
  // A weak reference: the window's listener must not keep the application alive.
  return [core = std::weak_ptr<shell::AppCore>(app.core())](shell::WindowEvent& event) {
    if (auto alive = core.lock()) on_main_close(shell::AppHandle(std::move(alive)), event);
  };
}

}  // namespace selvanite::updates
