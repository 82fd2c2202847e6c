#include "rooms/windows_roots.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "rooms/history.h"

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

std::optional<std::filesystem::path> wine_prefix(const Environment& environment) {
  if (auto wine = variable(environment, "WINEPREFIX")) return std::filesystem::path(*wine);
  if (auto home = variable(environment, "HOME")) return std::filesystem::path(*home) / ".wine";
  return std::nullopt;
}

WindowsRoots windows_roots(const Environment& environment) {
  const std::optional<std::filesystem::path> prefix = wine_prefix(environment);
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

namespace {

std::optional<std::string> process_variable(const char* name) {
  if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

}  // namespace

WindowsRoots windows_roots() { return windows_roots(process_variable); }

std::vector<WindowsRoots> profile_roots(const std::filesystem::path& prefix) {
  const auto drive_c = prefix / "drive_c";
  std::vector<WindowsRoots> roots;
  for (const auto& profile : list_subdirs(drive_c / "users")) {
    roots.push_back({profile / "AppData" / "Roaming", profile / "AppData" / "Local", profile, drive_c});
  }
  return roots;
}

std::vector<WindowsRoots> every_windows_roots(const std::vector<std::filesystem::path>& table_prefixes) {
  std::vector<WindowsRoots> roots{windows_roots()};
  if (auto own = wine_prefix(process_variable)) std::ranges::move(profile_roots(*own), std::back_inserter(roots));
  for (const auto& prefix : table_prefixes) std::ranges::move(profile_roots(prefix), std::back_inserter(roots));
  return roots;
}

}  // namespace selvanite::rooms
