#pragma once
// A folder tree made for one test under the system's temporary folder and removed afterwards.
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace selvanite::rooms::testing {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return m_root; }
  [[nodiscard]] std::filesystem::path at(std::string_view relative) const { return m_root / relative; }

  // Each creates the missing parent folders.
  std::filesystem::path dir(std::string_view relative) const;
  std::filesystem::path file(std::string_view relative, std::string_view content = "hand",
                             std::time_t mtime = 1'700'000'000) const;
  std::filesystem::path link(std::string_view relative, const std::filesystem::path& target) const;

 private:
  std::filesystem::path m_root;
};

// Runs the work in a child process that has given up the super-user's rights (so that folder
// permissions hold), and gives back the text it wrote; runs it directly for an ordinary user.
std::string run_unprivileged(const std::function<std::string()>& work);

}  // namespace selvanite::rooms::testing
