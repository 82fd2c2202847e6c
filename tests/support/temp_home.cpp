#include "support/temp_home.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <stdexcept>

namespace selv_test {

TempHome::TempHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "selv-home-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_root = pattern;
  for (const char* dir : {"home", "data", "config", "state", "cache", "runtime"}) {
    std::filesystem::create_directories(m_root / dir);
  }
  ::chmod((m_root / "runtime").c_str(), 0700);
}

TempHome::~TempHome() {
  std::error_code ignored;
  std::filesystem::remove_all(m_root, ignored);
}

Environment TempHome::environment(const std::string& display) const {
  Environment env;
  for (const char* keep : {"PATH", "LANG", "LC_ALL"}) {
    if (const char* value = ::getenv(keep)) env[keep] = value;
  }
  env["DISPLAY"] = display;
  env["HOME"] = (m_root / "home").string();
  env["XDG_DATA_HOME"] = (m_root / "data").string();
  env["XDG_CONFIG_HOME"] = (m_root / "config").string();
  env["XDG_STATE_HOME"] = (m_root / "state").string();
  env["XDG_CACHE_HOME"] = (m_root / "cache").string();
  env["XDG_RUNTIME_DIR"] = (m_root / "runtime").string();
  env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
  env["NO_AT_BRIDGE"] = "1";
  env["SELV_UPDATE_DISABLE"] = "1";
  return env;
}

}  // namespace selv_test
