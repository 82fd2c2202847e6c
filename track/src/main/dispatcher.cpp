// Placeholder until the dispatcher lands: no command is handled yet.
#include "main/dispatcher.h"

namespace selvanite::app {

bool invoke_handler(shell::CommandRequest&) { return false; }

}  // namespace selvanite::app
