#pragma once
// The main window as setup leaves it for the updates, in the fake shell: a window "main" whose
// close request runs the main window's close handler.
#include <memory>

#include "shell/app.h"
#include "shell/testing/fake_app.h"
#include "shell/window_options.h"
#include "updates/main_close.h"

namespace selvanite::updates {

// Opens the window "main" in the fake shell and attaches the close handler to it; the error when
// the window takes no handler.
inline Result<void> add_closing_main_window(const std::shared_ptr<shell::testing::FakeApp>& core) {
  shell::WindowOptions main_window;
  main_window.label = "main";
  core->add_window(main_window);
  const shell::AppHandle app(core);
  return app.get_window("main")->on_event(main_close_handler(app));
}

}  // namespace selvanite::updates
