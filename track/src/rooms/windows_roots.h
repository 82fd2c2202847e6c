#pragma once
// Where the Windows folders that the poker clients write to lie on this machine. The clients run
// under Wine: APPDATA, LOCALAPPDATA and USERPROFILE come from the environment when set, else from
// the Wine prefix ($WINEPREFIX, else ~/.wine) as drive_c/users/<user>/AppData/Roaming,
// .../AppData/Local and drive_c/users/<user>; the drive C: is the prefix's drive_c.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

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

}  // namespace selvanite::rooms
