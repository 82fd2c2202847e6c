#pragma once
// A fresh folder for one test, removed with the object; optionally the XDG variables point into it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "../support/environment.h"

namespace plugins_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "selv-plugins-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~ScratchFolder() {
    for (const auto& [name, value] : m_saved) {
      if (value) selv_test::set_env(name.c_str(), value->c_str());
      else selv_test::unset_env(name.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

  // Sets an environment variable for the test's duration.
  void set_env(const std::string& name, const std::string& value) {
    if (!m_saved.contains(name)) {
      const char* old = getenv(name.c_str());
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    selv_test::set_env(name.c_str(), value.c_str());
  }

  // XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR inside the folder.
  void use_as_xdg_home() {
    for (const char* name : {"data", "config", "runtime"}) std::filesystem::create_directories(m_path / name);
    std::filesystem::permissions(m_path / "runtime", std::filesystem::perms::owner_all);
    set_env("XDG_DATA_HOME", (m_path / "data").string());
    set_env("XDG_CONFIG_HOME", (m_path / "config").string());
    set_env("XDG_RUNTIME_DIR", (m_path / "runtime").string());
  }

 private:
  std::filesystem::path m_path;
  std::map<std::string, std::optional<std::string>> m_saved;
};

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace plugins_test
