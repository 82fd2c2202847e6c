#include "main/second_instance.h"

#include "shell/plugins.h"

namespace selvanite::app {

void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd) {
  (void)cwd;
  if (auto* deep_link = app.plugin<shell::DeepLink>()) deep_link->apply_rule(args);
  const auto main = app.get_window("main");
  if (!main) return;
  (void)main->unminimize();
  (void)main->show();
  (void)main->set_focus();
}

}  // namespace selvanite::app
