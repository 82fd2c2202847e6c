#include "config/permission_tables.h"

#include <array>
#include <span>
#include <string>

namespace selvanite::config {

namespace {

using Names = std::span<const std::string_view>;

constexpr std::array<std::string_view, 3> k_every_window{k_main_window, k_overlay_windows, k_opponent_window};
constexpr std::array<std::string_view, 2> k_main_and_opponent{k_main_window, k_opponent_window};
constexpr std::array<std::string_view, 1> k_main_only{k_main_window};

// clang-format off
// The default sets of the nine core groups: what every window's page may call. "shell_version"
// is the query of the shell's own version, beside the program's "version".
constexpr std::array<std::string_view, 8> k_app{
    "bundle_type", "identifier", "name", "register_listener", "remove_listener",
    "supports_multiple_windows", "version", "shell_version"};
constexpr std::array<std::string_view, 4> k_event{"emit", "emit_to", "listen", "unlisten"};
constexpr std::array<std::string_view, 5> k_image{"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::array<std::string_view, 22> k_menu{
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text"};
constexpr std::array<std::string_view, 8> k_path{
    "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
    "resolve_directory"};
constexpr std::array<std::string_view, 1> k_resources{"close"};
constexpr std::array<std::string_view, 12> k_tray{
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
    "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
    "set_title", "set_tooltip", "set_visible"};
constexpr std::array<std::string_view, 4> k_webview{
    "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"};
constexpr std::array<std::string_view, 28> k_window_queries{
    "activity_name", "available_monitors", "current_monitor", "cursor_position",
    "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
    "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
    "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
    "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
    "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"};

// Opened links and revealed files: the main window and the opponent window.
constexpr std::array<std::string_view, 2> k_opener{"open_url", "reveal_item_in_dir"};

// The main window alone: its own title bar, dialogs and the current deep link.
constexpr std::array<std::string_view, 1> k_deep_link{"get_current"};
constexpr std::array<std::string_view, 3> k_dialog{"message", "open", "save"};
constexpr std::array<std::string_view, 6> k_window_frame{
    "close", "maximize", "minimize", "start_dragging", "toggle_maximize", "unmaximize"};
// clang-format on

struct Grant {
  std::string_view prefix;  // "plugin:" and the plugin's name and "|"
  Names commands;
  Names windows;
};

constexpr std::array k_grants{
    Grant{"plugin:app|", k_app, k_every_window},
    Grant{"plugin:event|", k_event, k_every_window},
    Grant{"plugin:image|", k_image, k_every_window},
    Grant{"plugin:menu|", k_menu, k_every_window},
    Grant{"plugin:path|", k_path, k_every_window},
    Grant{"plugin:resources|", k_resources, k_every_window},
    Grant{"plugin:tray|", k_tray, k_every_window},
    Grant{"plugin:webview|", k_webview, k_every_window},
    Grant{"plugin:window|", k_window_queries, k_every_window},
    Grant{"plugin:opener|", k_opener, k_main_and_opponent},
    Grant{"plugin:deep-link|", k_deep_link, k_main_only},
    Grant{"plugin:dialog|", k_dialog, k_main_only},
    Grant{"plugin:window|", k_window_frame, k_main_only},
};

constexpr std::array<std::string_view, 4> k_opener_url_patterns{"mailto:*", "tel:*", "http://*", "https://*"};

}  // namespace

shell::Permissions permission_tables() {
  shell::Permissions permissions;
  for (const Grant& grant : k_grants) {
    for (std::string_view command : grant.commands) {
      auto& entries = permissions.allowed[std::string(grant.prefix) + std::string(command)];
      for (std::string_view window : grant.windows) {
        entries.push_back(shell::PermissionEntry{.local = true,
                                                 .remote_url_pattern = std::nullopt,
                                                 .windows = {std::string(window)},
                                                 .webviews = {},
                                                 .scope = std::nullopt});
      }
    }
  }
  shell::ScopeLists& opener = permissions.plugin_scopes["opener"];
  for (std::string_view pattern : k_opener_url_patterns) {
    opener.allow.push_back(nlohmann::json{{"url", pattern}});
  }
  return permissions;
}

}  // namespace selvanite::config
