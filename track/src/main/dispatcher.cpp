#include "main/dispatcher.h"

#include <array>
#include <exception>
#include <memory>

#include "hotkeys/bindings.h"
#include "main/arguments.h"
#include "main/command_names.h"
#include "main/commands.h"
#include "main/hud_commands.h"
#include "main/proxy_commands.h"
#include "tiles/grid.h"
#include "tiles/place_tables.h"
#include "tiles/tables_view.h"
#include "tiles/thread_desktop.h"
#include "updates/install_request.h"

namespace selvanite::app {
namespace {

using shell::CommandRequest;
using Handler = void (*)(CommandRequest&);

void answer_null(CommandRequest& r) { r.responder.answer_text("null"); }

// Rejects with the argument error and reports whether it did.
template <class T>
bool rejected(CommandRequest& r, const Result<T>& decoded) {
  if (decoded) return false;
  r.responder.reject(decoded.error().text);
  return true;
}

// Moves the call into a task on the shell's pool; the task answers.
template <void (*Task)(CommandRequest&, const net::Timeouts&)>
void as_task(CommandRequest& r) {
  const shell::AppHandle app = r.app;
  auto call = std::make_shared<CommandRequest>(std::move(r));
  app.spawn_task([call] {
    try {
      Task(*call, net::Timeouts{});
    } catch (const std::exception& error) {
      call->responder.reject(std::string("the command's task failed: ") + error.what());
    } catch (...) {
      call->responder.reject("the command's task failed");
    }
  });
}

void run_site(CommandRequest& r) { r.responder.answer_text(commands::site()); }

void run_status(CommandRequest& r) { r.responder.answer_text(commands::status(r.app)); }

void run_sync_now(CommandRequest& r) {
  commands::sync_now(r.app);
  answer_null(r);
}

void run_set_session(CommandRequest& r) {
  auto token = Arguments(r.name, r.body).optional_text("token");
  if (rejected(r, token)) return;
  commands::set_session(r.app, std::move(*token));
  answer_null(r);
}

void run_add_folder(CommandRequest& r) {
  auto path = Arguments(r.name, r.body).text("path");
  if (rejected(r, path)) return;
  commands::add_folder(r.app, *path, std::move(r.responder));
}

void run_remove_folder(CommandRequest& r) {
  auto path = Arguments(r.name, r.body).text("path");
  if (rejected(r, path)) return;
  commands::remove_folder(r.app, *path, std::move(r.responder));
}

void run_notify(CommandRequest& r) {
  auto body = Arguments(r.name, r.body).text("body");
  if (rejected(r, body)) return;
  commands::notify(r.app, *body);
  answer_null(r);
}

void run_set_hud(CommandRequest& r) {
  auto on = Arguments(r.name, r.body).flag("on");
  if (rejected(r, on)) return;
  commands::set_hud(r.app, *on);
  answer_null(r);
}

void run_hud_def_rows(CommandRequest& r) {
  const Arguments args(r.name, r.body);
  auto id = args.text("id");
  if (rejected(r, id)) return;
  auto rows = args.rows("rows");
  if (rejected(r, rows)) return;
  commands::hud_def_rows(r.app, *id, *rows);
  answer_null(r);
}

void run_opponent_target(CommandRequest& r) { r.responder.answer_text(commands::opponent_target(r.app)); }

void run_update_pending(CommandRequest& r) { r.responder.answer_text(commands::update_pending()); }

// Checks, downloads and starts the installer on the task pool; the page hears null (the program
// is ending) or the error text.
void run_update_install_and_restart(CommandRequest& r) {
  const shell::AppHandle app = r.app;
  auto call = std::make_shared<CommandRequest>(std::move(r));
  app.spawn_task([call] {
    try {
      auto installed = updates::update_install_and_restart(call->app);
      if (installed) {
        call->responder.answer_text("null");
      } else {
        call->responder.reject(installed.error().text);
      }
    } catch (const std::exception& error) {
      call->responder.reject(std::string("the command's task failed: ") + error.what());
    } catch (...) {
      call->responder.reject("the command's task failed");
    }
  });
}

// Runs table-management work with the event-loop thread's desktop and answers with its JSON.
template <class Work>
void with_desktop(CommandRequest& r, const Work& work) {
  auto desktop = tiles::thread_desktop();
  if (!desktop) {
    r.responder.reject(desktop.error().text);
    return;
  }
  // Window titles were made valid UTF-8 by the desktop layer; replace rather than throw all the same.
  r.responder.answer_text(work(**desktop).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void run_tables_view(CommandRequest& r) {
  with_desktop(r, [&](desktop::Desktop& d) { return tiles::tables_view_json(r.app, d); });
}

void run_tables_grid(CommandRequest& r) {
  auto value = Arguments(r.name, r.body).value("grid");
  if (rejected(r, value)) return;
  auto grid = tiles::decode_grid(*value);
  if (!grid) {
    r.responder.reject("invalid args `grid` for command `" + r.name + "`: " + grid.error().text);
    return;
  }
  with_desktop(r, [&](desktop::Desktop& d) { return tiles::tables_grid(r.app, d, *grid); });
}

void run_tables_place(CommandRequest& r) {
  with_desktop(r, [&](desktop::Desktop& d) { return tiles::tables_place(r.app, d); });
}

void run_hotkeys(CommandRequest& r) {
  r.responder.answer_text(hotkeys::current_hotkeys().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void run_set_hotkeys(CommandRequest& r) {
  auto keys = Arguments(r.name, r.body).texts_by_name("keys");
  if (rejected(r, keys)) return;
  hotkeys::register_hotkeys(r.app, std::move(*keys));
  r.responder.answer_text(hotkeys::current_hotkeys().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void run_hotkeys_pause(CommandRequest& r) {
  auto on = Arguments(r.name, r.body).flag("on");
  if (rejected(r, on)) return;
  hotkeys::hotkeys_pause(r.app, *on);
  answer_null(r);
}

// The handler of each command, by command; none while the module that does its work has not
// landed (the shell then answers "Command NAME not found").
constexpr std::array<Handler, command_count> handlers = [] {
  std::array<Handler, command_count> table{};
  auto set = [&](Command command, Handler handler) { table[static_cast<std::size_t>(command)] = handler; };
  set(Command::site, run_site);
  set(Command::site_base, run_site);
  set(Command::status, run_status);
  set(Command::sync_now, run_sync_now);
  set(Command::set_session, run_set_session);
  set(Command::add_folder, run_add_folder);
  set(Command::remove_folder, run_remove_folder);
  set(Command::api_fetch, as_task<api_fetch_task>);
  set(Command::api_upload, as_task<api_upload_task>);
  set(Command::notify, run_notify);
  set(Command::set_hud, run_set_hud);
  set(Command::hud_def_rows, run_hud_def_rows);
  set(Command::opponent_target, run_opponent_target);
  set(Command::update_pending, run_update_pending);
  set(Command::update_install_and_restart, run_update_install_and_restart);
  set(Command::tables_view, run_tables_view);
  set(Command::tables_grid, run_tables_grid);
  set(Command::tables_place, run_tables_place);
  set(Command::hotkeys, run_hotkeys);
  set(Command::set_hotkeys, run_set_hotkeys);
  set(Command::hotkeys_pause, run_hotkeys_pause);
  set(Command::hud_defs, hud_commands::hud_defs);
  set(Command::hud_layout, hud_commands::hud_layout);
  set(Command::hud_rows, hud_commands::hud_rows);
  set(Command::hud_move, hud_commands::hud_move);
  set(Command::hud_data, hud_commands::hud_data);
  set(Command::hud_panels, hud_commands::hud_panels);
  set(Command::hud_drag, hud_commands::hud_drag);
  set(Command::hud_mark, hud_commands::hud_mark);
  set(Command::open_opponent, hud_commands::open_opponent);
  return table;
}();

}  // namespace

bool invoke_handler(CommandRequest& request) {
  const auto command = find_command(request.name);
  if (!command) return false;
  const Handler handler = handlers[static_cast<std::size_t>(*command)];
  if (!handler) return false;
  try {
    handler(request);
  } catch (const std::exception& error) {
    request.responder.reject(std::string("the command failed: ") + error.what());
  } catch (...) {
    request.responder.reject("the command failed");
  }
  return true;
}

}  // namespace selvanite::app
