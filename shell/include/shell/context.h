#pragma once
// The built-in configuration record that the shell is built from.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/assets.h"
#include "shell/permissions.h"
#include "shell/window_options.h"

namespace shell {

struct Version {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  [[nodiscard]] std::string text() const;
};

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // top row first
};

struct Context {
  std::string product_name;
  Version version;
  std::string identifier;
  std::vector<WindowOptions> windows;                 // created when the event loop is ready
  nlohmann::json plugins = nlohmann::json::object();  // settings keyed by plugin name
  Permissions permissions;
  PageTable pages;
  std::optional<Icon> default_icon;
  bool automation = false;  // allow WebDriver automation of the web context (--automation)
};

}  // namespace shell
