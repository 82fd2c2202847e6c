#include "main/commands.h"

#include "hud/hud_state.h"
#include "sync/api_base.h"
#include "sync/notifications.h"
#include "sync/shared.h"
#include "sync/sync_status.h"
#include "updates/pending_installer.h"

namespace selvanite::app::commands {
namespace {

using Json = nlohmann::json;

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The edit is answered with the status once it is on disk, so that an answered edit survives a
// kill; the event loop does not wait for the disk meanwhile. A save that failed is refused with
// the status's sentence: the edit holds in memory only, and the page hears it.
void edit_folder(const shell::AppHandle& app, const std::string& path, bool add, shell::Responder responder) {
  sync::set_custom_folder(app, path, add, [app, responder = std::move(responder)](const Result<void>& saved) mutable {
    if (saved) {
      responder.answer_text(status(app));
    } else {
      responder.reject(sync::settings_not_saved);
    }
  });
}

}  // namespace

std::string site() { return json_text(Json(sync::api_base())); }

std::string status(const shell::AppHandle& app) { return sync::sync_status_json(sync::sync_status(app)); }

void sync_now(const shell::AppHandle& app) { sync::request_sync(*sync::lock_shared(app)); }

void set_session(const shell::AppHandle& app, std::optional<std::string> token) {
  sync::set_session(*sync::lock_shared(app), std::move(token));
}

void add_folder(const shell::AppHandle& app, const std::string& path, shell::Responder responder) {
  edit_folder(app, path, true, std::move(responder));
}

void remove_folder(const shell::AppHandle& app, const std::string& path, shell::Responder responder) {
  edit_folder(app, path, false, std::move(responder));
}

void notify(const shell::AppHandle& app, const std::string& body) { sync::show_notification(app, body); }

void set_hud(const shell::AppHandle& app, bool on) { hud::lock_hud(app)->on = on; }

void hud_def_rows(const shell::AppHandle& app, const std::string& id, const Rows& rows) {
  Json definitions;
  {
    auto hud = hud::lock_hud(app);
    if (hud->huds.is_array()) {
      for (Json& definition : hud->huds) {
        if (!definition.is_object()) continue;
        const auto found = definition.find("id");
        if (found == definition.end() || !found->is_string() || found->get_ref<const std::string&>() != id) {
          continue;
        }
        definition["rows"] = rows;
        break;
      }
    }
    hud->refresh_now = true;
    definitions = hud->huds;
  }
  (void)app.emit_to("main", "hud-defs-save", definitions);
}

std::string opponent_target(const shell::AppHandle& app) {
  Json target = hud::lock_hud(app)->opponent;
  return json_text(target);
}

std::string update_pending() {
  const auto pending = updates::pending_summary();
  if (!pending) return "null";
  nlohmann::ordered_json answer;
  answer["version"] = pending->version;
  answer["notes"] = pending->notes;
  answer["bytes"] = pending->bytes;
  return answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace selvanite::app::commands
