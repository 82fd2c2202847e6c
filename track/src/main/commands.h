#pragma once
// The commands whose whole body lives with the dispatcher: each reads or writes one managed state
// (or the pending-installer slot) under its lock, or calls a neighbouring module, and answers at
// once on the event-loop thread, except the folder edits, which answer once saved. Answers are
// JSON texts.
#include <optional>
#include <string>

#include "main/arguments.h"
#include "shell/app.h"
#include "shell/command.h"

namespace selvanite::app::commands {

// The API base as a JSON string.
[[nodiscard]] std::string site();
// The sync status object.
[[nodiscard]] std::string status(const shell::AppHandle& app);
void sync_now(const shell::AppHandle& app);
void set_session(const shell::AppHandle& app, std::optional<std::string> token);
// Both answer the sync status after the change, once the change is saved (from the thread that
// saves it).
void add_folder(const shell::AppHandle& app, const std::string& path, shell::Responder responder);
void remove_folder(const shell::AppHandle& app, const std::string& path, shell::Responder responder);
void notify(const shell::AppHandle& app, const std::string& body);
void set_hud(const shell::AppHandle& app, bool on);
// Sets the rows of the first definition with that id, asks for a full HUD refresh in every case
// and sends the definitions to the main window with "hud-defs-save".
void hud_def_rows(const shell::AppHandle& app, const std::string& id, const Rows& rows);
// The stored opponent target (null until one is stored).
[[nodiscard]] std::string opponent_target(const shell::AppHandle& app);
// null, or {"version","notes","bytes"}.
[[nodiscard]] std::string update_pending();

}  // namespace selvanite::app::commands
