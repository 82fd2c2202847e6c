#pragma once
// The program's entry: the shell's builder with the eight plugins in their fixed order, the setup
// step and the command handler, the built-in configuration built on a thread of its own, then the
// event loop. Returns the process's exit code: 0 for an orderly end or a second launch that
// handed over, 101 for a start-up failure (after one line on standard error).
#include <string>
#include <vector>

namespace selvanite::app {

// The argument that lets WebDriver automate the main window's web view.
inline constexpr const char* automation_argument = "--automation";

[[nodiscard]] int app_main(std::vector<std::string> args);

}  // namespace selvanite::app
