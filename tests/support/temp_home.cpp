#include "support/temp_home.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace selv_test {

TempHome::TempHome() : m_root("selv-home-") {
  for (const char* dir : {"home", "data", "config", "state", "cache", "runtime"}) {
    std::filesystem::create_directories(root() / dir);
  }
  ::chmod((root() / "runtime").c_str(), 0700);
}

Environment TempHome::environment(const std::string& display) const {
  Environment env;
  for (const char* keep : {"PATH", "LANG", "LC_ALL"}) {
    if (const char* value = ::getenv(keep)) env[keep] = value;
  }
  env["DISPLAY"] = display;
  env["HOME"] = (root() / "home").string();
  env["XDG_DATA_HOME"] = (root() / "data").string();
  env["XDG_CONFIG_HOME"] = (root() / "config").string();
  env["XDG_STATE_HOME"] = (root() / "state").string();
  env["XDG_CACHE_HOME"] = (root() / "cache").string();
  env["XDG_RUNTIME_DIR"] = (root() / "runtime").string();
  env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
  env["NO_AT_BRIDGE"] = "1";
  env["SELV_UPDATE_DISABLE"] = "1";
  return env;
}

}  // namespace selv_test
