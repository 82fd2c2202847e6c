#pragma once
// A shell plugin: started in registration order when the application is built; answers the page
// commands "plugin:NAME|COMMAND" that the permission tables let through.
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "shell/command.h"
#include "shell/permissions.h"

namespace shell {

struct PluginCall {
  std::string_view command;  // the part after "|"
  const Json& args;
  const std::vector<PermissionEntry>& entries;  // what the permission check matched
  std::string window_label;
  AppHandle app;
  Responder& responder;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  [[nodiscard]] virtual std::string_view name() const = 0;
  // Runs once while the application is built, before any window exists. An error ends start-up.
  virtual Result<void> start(const AppHandle& app) {
    (void)app;
    return {};
  }
  // Script run at document start in the top frame of every page of the program, after the page
  // bridge (`window.__SELVANITE__`) exists; empty for none.
  [[nodiscard]] virtual std::string init_script() const { return {}; }
  // Handles one page command of this plugin; false when the command is unknown to it.
  virtual bool handle(PluginCall& call) {
    (void)call;
    return false;
  }
};

}  // namespace shell
