#pragma once
// Folders for tests: fresh temporary folders, files in them, and empty Windows roots.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/environment.h"

namespace selvanite::testing {

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "selv-sync-XXXXXX").string();
    m_path = ::mkdtemp(pattern.data());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(m_path, ignored);
  }
  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void write_file(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Points every Windows root of the poker clients (APPDATA, LOCALAPPDATA, USERPROFILE and the Wine
// prefix) into empty folders, so the hand-history folders found are only those a test creates.
class EmptyWindowsRoots {
 public:
  EmptyWindowsRoots() {
    for (const char* name : {"APPDATA", "LOCALAPPDATA", "USERPROFILE"}) {
      std::filesystem::create_directories(m_dir.path() / name);
      selv_test::set_env(name, (m_dir.path() / name).c_str());
    }
    selv_test::set_env("WINEPREFIX", (m_dir.path() / "wine").c_str());
  }
  ~EmptyWindowsRoots() {
    for (const char* name : {"APPDATA", "LOCALAPPDATA", "USERPROFILE", "WINEPREFIX"}) selv_test::unset_env(name);
  }
  [[nodiscard]] std::filesystem::path root(const char* name) const { return m_dir.path() / name; }

 private:
  TempDir m_dir;
};

}  // namespace selvanite::testing
