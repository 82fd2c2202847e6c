#include "main/command_names.h"

namespace selvanite::app {
namespace {

struct Named {
  std::string_view name;
  Command command;
};

using C = Command;
constexpr Named length_4[] = {{"site", C::site}};
constexpr Named length_6[] = {{"status", C::status}, {"notify", C::notify}};
constexpr Named length_7[] = {{"set_hud", C::set_hud}, {"hotkeys", C::hotkeys}};
constexpr Named length_8[] = {{"sync_now", C::sync_now}, {"hud_data", C::hud_data}, {"hud_drag", C::hud_drag},
                              {"hud_move", C::hud_move}, {"hud_rows", C::hud_rows}, {"hud_defs", C::hud_defs},
                              {"hud_mark", C::hud_mark}};
constexpr Named length_9[] = {{"api_fetch", C::api_fetch}, {"site_base", C::site_base}};
constexpr Named length_10[] = {{"add_folder", C::add_folder},
                               {"api_upload", C::api_upload},
                               {"hud_layout", C::hud_layout},
                               {"hud_panels", C::hud_panels}};
constexpr Named length_11[] = {{"set_session", C::set_session},
                               {"set_hotkeys", C::set_hotkeys},
                               {"tables_view", C::tables_view},
                               {"tables_grid", C::tables_grid}};
constexpr Named length_12[] = {{"hud_def_rows", C::hud_def_rows}, {"tables_place", C::tables_place}};
constexpr Named length_13[] = {
    {"remove_folder", C::remove_folder}, {"open_opponent", C::open_opponent}, {"hotkeys_pause", C::hotkeys_pause}};
constexpr Named length_14[] = {{"update_pending", C::update_pending}};
constexpr Named length_15[] = {{"opponent_target", C::opponent_target}};
constexpr Named length_26[] = {{"update_install_and_restart", C::update_install_and_restart}};

// In the order of Command.
constexpr std::string_view names[command_count] = {
    "site",          "site_base",   "status",        "sync_now",        "set_session",    "add_folder",
    "remove_folder", "api_fetch",   "api_upload",    "notify",          "set_hud",        "hud_defs",
    "hud_def_rows",  "hud_layout",  "hud_rows",      "hud_move",        "hud_data",       "hud_panels",
    "hud_drag",      "hud_mark",    "open_opponent", "opponent_target", "hotkeys",        "set_hotkeys",
    "hotkeys_pause", "tables_view", "tables_grid",   "tables_place",    "update_pending", "update_install_and_restart",
};

template <std::size_t N>
std::optional<Command> among(const Named (&group)[N], std::string_view name) {
  for (const Named& named : group) {
    if (named.name == name) return named.command;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Command> find_command(std::string_view name) {
  switch (name.size()) {
    case 4: return among(length_4, name);
    case 6: return among(length_6, name);
    case 7: return among(length_7, name);
    case 8: return among(length_8, name);
    case 9: return among(length_9, name);
    case 10: return among(length_10, name);
    case 11: return among(length_11, name);
    case 12: return among(length_12, name);
    case 13: return among(length_13, name);
    case 14: return among(length_14, name);
    case 15: return among(length_15, name);
    case 26: return among(length_26, name);
    default: return std::nullopt;
  }
}

std::string_view command_name(Command command) { return names[static_cast<std::size_t>(command)]; }

}  // namespace selvanite::app
