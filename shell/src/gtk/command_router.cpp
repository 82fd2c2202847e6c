#include "gtk/command_router.h"

#include <exception>

#include "base/log.h"
#include "gtk/core_commands.h"

namespace shell::gtk {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";

std::string not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

// A shell or plugin command that the tables grant but that this program does not carry out here
// (menus, trays, images, paths, monitors, web-view geometry): refused at once, never left waiting.
std::string not_available(std::string_view name) { return "Command " + std::string(name) + " is not available here"; }

// Plugin commands take named JSON arguments; a raw body reaches them as null.
const Json& json_args(const CommandRequest& request) {
  static const Json none;
  const Json* args = std::get_if<Json>(&request.body);
  return args != nullptr ? *args : none;
}

bool route_plugin(const CommandRoutes& routes, CommandRequest& request, const std::vector<PermissionEntry>& entries) {
  const std::string_view rest = std::string_view(request.name).substr(plugin_prefix.size());
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return false;
  const std::string_view plugin = rest.substr(0, bar);
  const std::string_view command = rest.substr(bar + 1);

  if (is_core_plugin(plugin)) {
    CoreCall call{plugin,      command,        json_args(request), request.window_label,
                  request.app, *routes.events, request.responder};
    return handle_core_command(call);
  }
  for (Plugin* registered : routes.plugins) {
    if (registered->name() != plugin) continue;
    PluginCall call{command, json_args(request), entries, request.window_label, request.app, request.responder};
    return registered->handle(call);
  }
  return false;
}

}  // namespace

void route_command(const CommandRoutes& routes, CommandRequest request, const CallOrigin& origin) {
  auto access = check_command_access(*routes.permissions, request.name, origin);
  if (!access) {
    request.responder.reject(access.error().text);
    return;
  }
  const std::string name = request.name;
  bool handled = false;
  try {
    if (name.starts_with(plugin_prefix)) {
      handled = route_plugin(routes, request, *access);
    } else if (routes.invoke) {
      handled = routes.invoke(request);
    }
  } catch (const std::exception& error) {
    selvanite::log_error("command " + name + " failed", error.what());
    request.responder.reject("command " + name + " failed: " + error.what());
    return;
  } catch (...) {
    selvanite::log_error("command " + name + " failed", "unknown exception");
    request.responder.reject("command " + name + " failed");
    return;
  }
  if (!handled) request.responder.reject(name.starts_with(plugin_prefix) ? not_available(name) : not_found(name));
}

}  // namespace shell::gtk
