#pragma once
#include "shell/command.h"

namespace selvanite::app {

// The program's command handler: true when the name is one of its commands (the call is then
// answered or handed to a handler or task that answers it).
bool invoke_handler(shell::CommandRequest& request);

}  // namespace selvanite::app
