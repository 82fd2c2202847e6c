#pragma once
// The update events that tell every window what the update machinery does: "update://phase" with
// the text of the step that begins, "update://ready" with the version of an installer just stored.
#include <string>
#include <string_view>

#include "shell/app.h"

namespace selvanite::updates {

inline constexpr std::string_view phase_event = "update://phase";
inline constexpr std::string_view ready_event = "update://ready";

inline constexpr std::string_view checking_phase = "Checking for a newer version\u2026";
inline constexpr std::string_view starting_installer_phase = "Starting the installer\u2026";
[[nodiscard]] std::string downloading_phase(std::string_view version);

// A failed send is ignored.
void emit_update_phase(const shell::AppHandle& app, std::string_view phase);
void emit_update_ready(const shell::AppHandle& app, std::string_view version);

}  // namespace selvanite::updates
