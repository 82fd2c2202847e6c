#pragma once
// Opens a window with only its label set in the fake shell, as the hotkeys find windows by label.
#include <string>

#include "shell/testing/fake_app.h"
#include "shell/window_options.h"

namespace selvanite::hotkeys {

inline void add_window(shell::testing::FakeApp& core, const std::string& label) {
  shell::WindowOptions options;
  options.label = label;
  core.add_window(options);
}

}  // namespace selvanite::hotkeys
