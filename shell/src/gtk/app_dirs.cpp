#include "gtk/app_dirs.h"

#include <cstdlib>

namespace shell::gtk {
namespace {

// The XDG rule: an absolute value of the variable wins; otherwise the fallback under $HOME.
selvanite::Result<std::filesystem::path> base_dir(const EnvLookup& env, std::string_view variable,
                                                  std::string_view home_relative) {
  if (auto value = env(variable); value && !value->empty() && value->front() == '/') {
    return std::filesystem::path(*value);
  }
  if (auto home = env("HOME"); home && !home->empty() && home->front() == '/') {
    return std::filesystem::path(*home) / home_relative;
  }
  return selvanite::fail("unknown path");
}

}  // namespace

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

selvanite::Result<std::filesystem::path> app_data_dir(std::string_view identifier, const EnvLookup& env) {
  auto base = base_dir(env, "XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / identifier;
}

selvanite::Result<std::filesystem::path> app_log_dir(std::string_view identifier, const EnvLookup& env) {
  auto base = base_dir(env, "XDG_STATE_HOME", ".local/state");
  if (!base) return base;
  return *base / identifier / "logs";
}

selvanite::Result<std::filesystem::path> webview_data_dir(std::string_view identifier, const EnvLookup& env) {
  auto data = app_data_dir(identifier, env);
  if (!data) return data;
  return *data / "webview";
}

}  // namespace shell::gtk
