#pragma once
// The HUD's page commands as the dispatcher runs them: each decodes its arguments by the
// dispatcher's rules (the first failure rejects the call and nothing runs), does the HUD's work
// and answers. open_opponent moves itself into a task; the others answer on the event-loop thread.
#include "shell/command.h"

namespace selvanite::app::hud_commands {

void hud_defs(shell::CommandRequest& r);
void hud_layout(shell::CommandRequest& r);
void hud_rows(shell::CommandRequest& r);
void hud_move(shell::CommandRequest& r);
void hud_data(shell::CommandRequest& r);
void hud_panels(shell::CommandRequest& r);
void hud_drag(shell::CommandRequest& r);
void hud_mark(shell::CommandRequest& r);
void open_opponent(shell::CommandRequest& r);

}  // namespace selvanite::app::hud_commands
