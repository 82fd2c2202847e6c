#pragma once
// What the running instance does when the program is launched again.
#include <string>
#include <vector>

#include "shell/app.h"

namespace selvanite::app {

// On the event-loop thread, for each later launch: the deep-link rule on its arguments, then the
// main window is unminimised, shown and focused (each step's failure ignored). The working
// directory is not used.
void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace selvanite::app
