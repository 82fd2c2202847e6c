#pragma once
// One page call's road after the bridge's own checks: the permission check, then the shell's own
// commands, a plugin's commands or the program's command handler. Every call gets exactly one
// answer: a shell or plugin command that nothing here carries out is rejected at once with
// "Command NAME is not available here", an own command nobody handles with "Command NAME not
// found".
#include <vector>

#include "gtk/event_hub.h"
#include "shell/command.h"
#include "shell/permissions.h"
#include "shell/plugin.h"

namespace shell::gtk {

struct CommandRoutes {
  const Permissions* permissions = nullptr;
  std::vector<Plugin*> plugins;  // in registration order
  InvokeHandler invoke;
  EventHub* events = nullptr;
};

void route_command(const CommandRoutes& routes, CommandRequest request, const CallOrigin& origin);

}  // namespace shell::gtk
