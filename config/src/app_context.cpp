#include "config/app_context.h"

#include "config/permission_tables.h"
#include "config/release_settings.h"
#include "config/window_icon.h"

namespace selvanite::config {

namespace {

constexpr std::string_view k_product_name = "Tavelrune";
constexpr std::string_view k_identifier = "app.tavelrune.tracker";
constexpr std::string_view k_deep_link_scheme = "tavelrune";

[[nodiscard]] shell::WindowOptions main_window() {
  shell::WindowOptions window;
  window.label = "main";
  window.page = "track.html";
  window.title = std::string(k_product_name);
  window.width = 1280;
  window.height = 860;
  window.min_width = 720;
  window.min_height = 480;
  window.center = true;
  // The main page draws its own title bar, window buttons and drag area.
  window.decorations = false;
  window.theme = shell::Theme::Light;
  window.resizable = true;
  window.minimizable = true;
  window.maximizable = true;
  window.closable = true;
  window.visible = true;
  window.focus = true;
  window.focusable = true;
  window.shadow = true;
  window.transparent = false;
  window.skip_taskbar = false;
  window.always_on_top = false;
  window.maximized = false;
  return window;
}

[[nodiscard]] nlohmann::json plugin_settings() {
  return {
      {"deep-link", {{"desktop", {{"schemes", nlohmann::json::array({k_deep_link_scheme})}}}}},
      {"updater", {{"endpoints", nlohmann::json::array({release_endpoint()})}, {"pubkey", update_pubkey()}}},
  };
}

}  // namespace

shell::Context app_context(shell::PageTable pages) {
  shell::Context context;
  context.product_name = std::string(k_product_name);
  context.version = shell::Version{SELV_VERSION_MAJOR, SELV_VERSION_MINOR, SELV_VERSION_PATCH};
  context.identifier = std::string(k_identifier);
  context.windows = {main_window()};
  context.plugins = plugin_settings();
  context.permissions = permission_tables();
  context.pages = pages;
  context.default_icon = default_window_icon();
  return context;
}

}  // namespace selvanite::config
