#include "main/dispatcher.h"

#include <array>
#include <exception>
#include <map>
#include <string>

#include "hotkeys/bindings.h"
#include "main/arguments.h"
#include "main/command_binding.h"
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
using namespace binding;

// Table-management work on the event-loop thread's desktop.
template <class Work>
Result<nlohmann::json> on_desktop(const Work& work) {
  auto desktop = tiles::thread_desktop();
  if (!desktop) return std::unexpected(desktop.error());
  return work(**desktop);
}

// The table grid argument: any value, decoded as a grid.
template <Key K>
struct grid {
  using type = tiles::Grid;
  static Result<tiles::Grid> read(const Arguments& arguments) {
    auto value = arguments.value(K.view());
    if (!value) return std::unexpected(value.error());
    auto decoded = tiles::decode_grid(*value);
    if (!decoded) return std::unexpected(arguments.error(K.view(), decoded.error().text));
    return decoded;
  }
};

Result<nlohmann::json> tables_view(const shell::AppHandle& app) {
  return on_desktop([&](desktop::Desktop& d) { return tiles::tables_view_json(app, d); });
}

Result<nlohmann::json> tables_grid(const shell::AppHandle& app, const tiles::Grid& grid) {
  return on_desktop([&](desktop::Desktop& d) { return tiles::tables_grid(app, d, grid); });
}

Result<nlohmann::json> tables_place(const shell::AppHandle& app) {
  return on_desktop([&](desktop::Desktop& d) { return tiles::tables_place(app, d); });
}

// Answers with the bindings in force after the change.
nlohmann::json set_hotkeys(const shell::AppHandle& app, std::map<std::string, std::string> keys) {
  hotkeys::register_hotkeys(app, std::move(keys));
  return hotkeys::current_hotkeys();
}

template <void (*Task)(CommandRequest&, const net::Timeouts&)>
void with_default_timeouts(CommandRequest& r) {
  Task(r, net::Timeouts{});
}

// The handler of each command, by command; none while the module that does its work has not
// landed (the shell then answers "Command NAME not found").
constexpr std::array<Handler, command_count> handlers = [] {
  std::array<Handler, command_count> table{};
  auto set = [&](Command command, Handler handler) { table[static_cast<std::size_t>(command)] = handler; };
  set(Command::site, bound<[](const shell::AppHandle&) { return commands::site(); }>);
  set(Command::site_base, bound<[](const shell::AppHandle&) { return commands::site(); }>);
  set(Command::status, bound<commands::status>);
  set(Command::sync_now, bound<commands::sync_now>);
  set(Command::set_session, bound<commands::set_session, optional_text<"token">>);
  set(Command::add_folder, answered_by_work<commands::add_folder, text<"path">>);
  set(Command::remove_folder, answered_by_work<commands::remove_folder, text<"path">>);
  set(Command::api_fetch, in_task<with_default_timeouts<api_fetch_task>>);
  set(Command::api_upload, in_task<with_default_timeouts<api_upload_task>>);
  set(Command::notify, bound<commands::notify, text<"body">>);
  set(Command::set_hud, bound<commands::set_hud, flag<"on">>);
  set(Command::hud_def_rows, bound<commands::hud_def_rows, text<"id">, rows<"rows">>);
  set(Command::opponent_target, bound<commands::opponent_target>);
  set(Command::update_pending, bound<[](const shell::AppHandle&) { return commands::update_pending(); }>);
  // Checks, downloads and starts the installer; the page hears null (the program is ending) or
  // the error text.
  set(Command::update_install_and_restart,
      in_task<bound<[](const shell::AppHandle& app) { return updates::update_install_and_restart(app); }>>);
  set(Command::tables_view, bound<tables_view>);
  set(Command::tables_grid, bound<tables_grid, grid<"grid">>);
  set(Command::tables_place, bound<tables_place>);
  set(Command::hotkeys, bound<[](const shell::AppHandle&) { return hotkeys::current_hotkeys(); }>);
  set(Command::set_hotkeys, bound<set_hotkeys, texts_by_name<"keys">>);
  set(Command::hotkeys_pause, bound<hotkeys::hotkeys_pause, flag<"on">>);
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
