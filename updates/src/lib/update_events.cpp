#include "updates/update_events.h"

namespace selvanite::updates {

std::string downloading_phase(std::string_view version) { return "Downloading " + std::string(version) + "\u2026"; }

void emit_update_phase(const shell::AppHandle& app, std::string_view phase) {
  (void)app.emit_all(phase_event, shell::Json(std::string(phase)));
}

void emit_update_ready(const shell::AppHandle& app, std::string_view version) {
  (void)app.emit_all(ready_event, shell::Json(std::string(version)));
}

}  // namespace selvanite::updates
