#pragma once
// The shell's own page commands: "plugin:window|…" on the calling window, "plugin:event|…"
// (listen, unlisten, emit, emit_to) and "plugin:app|…" (version, name, identifier, …).
#include <string_view>

#include "gtk/event_hub.h"
#include "shell/app.h"
#include "shell/command.h"

namespace shell::gtk {

struct CoreCall {
  std::string_view plugin;   // "window", "event" or "app"
  std::string_view command;  // the part after "|"
  const Json& args;
  std::string_view window_label;
  const AppHandle& app;
  EventHub& events;
  Responder& responder;
};

// Whether the plugin part names one of the shell's own command groups.
[[nodiscard]] bool is_core_plugin(std::string_view plugin);

// Answers the call and returns true, or returns false (responder untouched) for a command that
// the group does not have.
bool handle_core_command(CoreCall& call);

}  // namespace shell::gtk
