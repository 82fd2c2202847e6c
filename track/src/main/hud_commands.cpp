#include "main/hud_commands.h"

#include <string>

#include "hud/layout_commands.h"
#include "hud/opponent_window.h"
#include "hud/overlay_marks.h"
#include "hud/payload.h"
#include "main/command_binding.h"
#include "tiles/thread_desktop.h"

namespace selvanite::app::hud_commands {

using namespace binding;
using shell::CommandRequest;

namespace {

nlohmann::json hud_payload(const shell::AppHandle& app, const std::string& label) {
  return hud::hud_payload(app, label);
}

void open_opponent_here(const shell::AppHandle& app, const nlohmann::json& target) {
  auto desktop = tiles::thread_desktop();
  hud::open_opponent(app, target, desktop ? *desktop : nullptr);
}

}  // namespace

void hud_defs(CommandRequest& r) { bound<hud::hud_defs, value<"huds">>(r); }

void hud_layout(CommandRequest& r) { bound<hud::hud_layout, value<"layout">>(r); }

void hud_rows(CommandRequest& r) { bound<hud::hud_rows, rows<"rows">>(r); }

void hud_move(CommandRequest& r) { bound<hud::hud_move, text<"key">, count<"index">, number<"x">, number<"y">>(r); }

void hud_data(CommandRequest& r) { bound<hud_payload, text<"label">>(r); }

void hud_panels(CommandRequest& r) { bound<hud::hud_panels, text<"label">, panels<"panels">>(r); }

// Answered once the table has the keyboard back, from the task that hands it over.
void hud_drag(CommandRequest& r) { answered_by_work<hud::hud_drag, text<"label">, flag<"on">>(r); }

void hud_mark(CommandRequest& r) { bound<hud::hud_mark, text<"label">, text<"handId">>(r); }

// Building a window waits on the event loop: the work runs as a task.
void open_opponent(CommandRequest& r) { in_task<bound<open_opponent_here, value<"target">>>(r); }

}  // namespace selvanite::app::hud_commands
