#include "plugins/xdg_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace shell::plugins {
namespace {

selvanite::Result<std::filesystem::path> home() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  // getpwuid_r: plugins on several threads look these folders up, and getpwuid shares one record.
  passwd record{};
  passwd* entry = nullptr;
  std::array<char, 4096> buffer{};
  if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &entry) == 0 && entry != nullptr &&
      entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return std::filesystem::path(entry->pw_dir);
  }
  return selvanite::fail("no home folder: HOME is not set");
}

selvanite::Result<std::filesystem::path> base_dir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  auto base = home();
  if (!base) return base;
  return *base / fallback;
}

}  // namespace

selvanite::Result<std::filesystem::path> data_home() { return base_dir("XDG_DATA_HOME", ".local/share"); }

selvanite::Result<std::filesystem::path> config_home() { return base_dir("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path launch_path(const std::filesystem::path& executable) {
  std::ifstream marker(executable.parent_path().parent_path() / "launch-link");
  std::string command;
  if (!marker || !std::getline(marker, command) || command.empty() || command.front() != '/') return executable;
  std::error_code error;
  if (!std::filesystem::equivalent(command, executable, error) || error) return executable;
  return command;
}

selvanite::Result<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return selvanite::fail("the program's own path is unknown: " + error.message());
  return launch_path(path);
}

}  // namespace shell::plugins
