#include "rooms/windows_roots.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace selvanite::rooms {
namespace {

std::optional<std::string> variable(const Environment& environment, const char* name) {
  auto value = environment(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<std::string> read_account_name() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_name);
}

// The process's account does not change while it runs: the user database is read once.
const std::optional<std::string>& account_name() {
  static const std::optional<std::string> name = read_account_name();
  return name;
}

}  // namespace

WindowsRoots windows_roots(const Environment& environment) {
  std::optional<std::filesystem::path> prefix;
  if (auto wine = variable(environment, "WINEPREFIX")) {
    prefix = *wine;
  } else if (auto home = variable(environment, "HOME")) {
    prefix = std::filesystem::path(*home) / ".wine";
  }
  auto user = variable(environment, "USER");
  if (!user) user = account_name();

  std::optional<std::filesystem::path> profile;
  if (prefix && user) profile = *prefix / "drive_c" / "users" / *user;

  WindowsRoots roots;
  if (prefix) roots.drive_c = *prefix / "drive_c";
  if (auto set = variable(environment, "USERPROFILE")) {
    roots.user_profile = *set;
  } else {
    roots.user_profile = profile;
  }
  if (auto set = variable(environment, "APPDATA")) {
    roots.appdata = *set;
  } else if (profile) {
    roots.appdata = *profile / "AppData" / "Roaming";
  }
  if (auto set = variable(environment, "LOCALAPPDATA")) {
    roots.local_appdata = *set;
  } else if (profile) {
    roots.local_appdata = *profile / "AppData" / "Local";
  }
  return roots;
}

WindowsRoots windows_roots() {
  return windows_roots([](const char* name) -> std::optional<std::string> {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
  });
}

}  // namespace selvanite::rooms
