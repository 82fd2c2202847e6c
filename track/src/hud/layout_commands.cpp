#include "hud/layout_commands.h"

#include <exception>
#include <memory>
#include <optional>

#include "base/log.h"
#include "hud/tracking.h"
#include "tiles/thread_desktop.h"

namespace selvanite::hud {
namespace {

Json rows_json(const Rows& rows) {
  Json out = Json::array();
  for (const auto& row : rows) out.push_back(row);
  return out;
}

std::vector<std::string> overlay_labels(const HudState& hud) {
  std::vector<std::string> labels;
  labels.reserve(hud.overlays.size());
  for (const auto& [label, overlay] : hud.overlays) labels.push_back(label);
  return labels;
}

// "hud-layout" to each overlay, then "hud-layout-save" to the main window when asked.
void send_layout(const shell::AppHandle& app, const Json& layout, const std::vector<std::string>& overlays, bool save) {
  for (const std::string& label : overlays) (void)app.emit_to(label, "hud-layout", layout);
  if (save) (void)app.emit_to("main", "hud-layout-save", layout);
}

// Changes the layout with `change`, then sends it.
template <class Change>
void change_layout(const shell::AppHandle& app, bool save, const Change& change) {
  Json layout;
  std::vector<std::string> overlays;
  {
    auto hud = lock_hud(app);
    change(hud->layout);
    layout = hud->layout;
    overlays = overlay_labels(*hud);
  }
  send_layout(app, layout, overlays, save);
}

}  // namespace

void hud_defs(const shell::AppHandle& app, Json huds) {
  auto hud = lock_hud(app);
  hud->huds = std::move(huds);
  hud->refresh_now = true;
}

void hud_layout(const shell::AppHandle& app, Json layout) {
  change_layout(app, false, [&](Json& held) { held = std::move(layout); });
}

void hud_rows(const shell::AppHandle& app, const Rows& rows) {
  change_layout(app, true, [&](Json& held) {
    if (!held.is_object()) held = Json::object();
    held["stats"] = rows_json(rows);
  });
}

void hud_move(const shell::AppHandle& app, const std::string& key, std::uint32_t index, double x, double y) {
  change_layout(app, true, [&](Json& held) {
    if (!held.is_object()) held = Json::object();
    Json& places = held[key];
    if (!places.is_object()) places = Json::object();
    places[std::to_string(index)] = Json::array({x, y});
  });
}

void hud_panels(const shell::AppHandle& app, const std::string& label, std::vector<Panel> panels) {
  {
    auto hud = lock_hud(app);
    const auto found = hud->overlays.find(label);
    if (found == hud->overlays.end() || found->second.panels == panels) return;
    found->second.panels = std::move(panels);
  }
  wake_tracking();  // a panel may now be under a resting cursor
}

void hud_drag(const shell::AppHandle& app, const std::string& label, bool on, shell::Responder responder) {
  std::optional<std::uint64_t> table;
  {
    auto hud = lock_hud(app);
    const auto found = hud->overlays.find(label);
    if (found != hud->overlays.end()) {
      found->second.drag = on;
      table = found->second.table_window;
    }
  }
  if (table) wake_tracking();
  if (on || !table) {
    responder.answer(Json());
    return;
  }
  // Handing the keyboard over waits on the window manager: never on the event-loop thread.
  // A press on an overlay never moves the keyboard, so the window in front is the one the player
  // was using: the table gets it again only when it is that window (which also tells the window
  // manager the player is there, so that an opponent window opened next comes up in front), and
  // any other window (the main window, another program's) stays in front. The answer waits for
  // the hand-over: the page opens the opponent window once it has it, and a table that took the
  // keyboard after that window was shown would hide it again.
  auto answer = std::make_shared<shell::Responder>(std::move(responder));
  app.spawn_task([window = *table, answer] {
    try {
      if (auto desktop = tiles::thread_desktop(); desktop && (*desktop)->foreground() == window) {
        (void)(*desktop)->focus(window);
      }
    } catch (const std::exception& error) {
      log_error("HUD: the table was not given the keyboard back", error.what());
    }
    answer->answer(Json());
  });
}

}  // namespace selvanite::hud
