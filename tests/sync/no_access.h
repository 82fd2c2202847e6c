#pragma once
// Files the test process cannot read. Their mode becomes 000; a test that runs as root (who reads
// any file whatever its mode, as in CI) reads as the user nobody while the guard lives, so every
// folder on the way must let others through, and a file written meanwhile must go where others
// may write.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace selvanite::testing {

class NoAccess {
 public:
  explicit NoAccess(std::vector<std::filesystem::path> files) : m_files(std::move(files)) {
    for (const auto& file : m_files) std::filesystem::permissions(file, std::filesystem::perms::none);
    if (::geteuid() == 0) {
      if (::seteuid(nobody) != 0) throw std::runtime_error("seteuid failed");
      m_switched = true;
    }
  }
  NoAccess(const NoAccess&) = delete;
  NoAccess& operator=(const NoAccess&) = delete;
  ~NoAccess() {
    if (m_switched) (void)::seteuid(0);
    std::error_code ignored;
    for (const auto& file : m_files) {
      std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::replace, ignored);
    }
  }

  static constexpr uid_t nobody = 65534;

 private:
  std::vector<std::filesystem::path> m_files;
  bool m_switched = false;
};

// Lets every user through (and write into) a folder of the test.
inline void open_to_all(const std::filesystem::path& folder) {
  std::filesystem::permissions(folder, std::filesystem::perms::all);
}

}  // namespace selvanite::testing
