#pragma once
// Where the Windows folders that the poker clients write to lie on this machine. The clients run
// under Wine: APPDATA, LOCALAPPDATA and USERPROFILE come from the environment when set, else from
// the Wine prefix ($WINEPREFIX, else ~/.wine) as drive_c/users/<user>/AppData/Roaming,
// .../AppData/Local and drive_c/users/<user>; the drive C: is the prefix's drive_c.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace selvanite::rooms {

struct WindowsRoots {
  std::optional<std::filesystem::path> appdata;
  std::optional<std::filesystem::path> local_appdata;
  std::optional<std::filesystem::path> user_profile;
  std::optional<std::filesystem::path> drive_c;
  bool operator==(const WindowsRoots&) const = default;
};

// Reads one environment variable; none when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The roots from this process's environment and the Wine prefix.
[[nodiscard]] WindowsRoots windows_roots();
// The same from a given environment (an empty value counts as not set; the user name comes
// from USER, else from the account database).
[[nodiscard]] WindowsRoots windows_roots(const Environment& environment);

// The prefix an environment names: WINEPREFIX, else HOME's .wine; none without either.
[[nodiscard]] std::optional<std::filesystem::path> wine_prefix(const Environment& environment);

// The roots of each profile folder of a prefix (drive_c/users/*, sorted): a launcher's prefix
// has its own user ("steamuser"), whatever this program's user is called.
[[nodiscard]] std::vector<WindowsRoots> profile_roots(const std::filesystem::path& prefix);

// Everywhere a client may write: this process's roots, every profile of its prefix, then every
// profile of each prefix the given table processes run in. Duplicates are left to the caller.
[[nodiscard]] std::vector<WindowsRoots> every_windows_roots(const std::vector<std::filesystem::path>& table_prefixes);

}  // namespace selvanite::rooms
