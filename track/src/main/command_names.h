#pragma once
// The program's 30 page commands and how a name is matched: exactly, over the whole name, first by
// its length in bytes and then by its bytes among the names of that length only.
#include <cstdint>
#include <optional>
#include <string_view>

namespace selvanite::app {

enum class Command : std::uint8_t {
  site,
  site_base,
  status,
  sync_now,
  set_session,
  add_folder,
  remove_folder,
  api_fetch,
  api_upload,
  notify,
  set_hud,
  hud_defs,
  hud_def_rows,
  hud_layout,
  hud_rows,
  hud_move,
  hud_data,
  hud_panels,
  hud_drag,
  hud_mark,
  open_opponent,
  opponent_target,
  hotkeys,
  set_hotkeys,
  hotkeys_pause,
  tables_view,
  tables_grid,
  tables_place,
  update_pending,
  update_install_and_restart,
};

inline constexpr std::size_t command_count = 30;

// None for any other name (no trimming, no case folding); never allocates.
[[nodiscard]] std::optional<Command> find_command(std::string_view name);

[[nodiscard]] std::string_view command_name(Command command);

}  // namespace selvanite::app
