#pragma once
#include "shell/command.h"

namespace selvanite::app {

// The program's command handler: true when the name is one of its commands and the command's
// module has landed (the call is then answered, or handed to a task that answers it); false leaves
// the call to the shell, which rejects it with "Command NAME not found". Runs on the event-loop
// thread; no exception leaves it.
bool invoke_handler(shell::CommandRequest& request);

}  // namespace selvanite::app
