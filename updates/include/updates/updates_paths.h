#pragma once
// Where the update log and the installer file go: fixed once by setup, then read-only for the rest
// of the process and readable from any thread.
#include <atomic>
#include <filesystem>
#include <string>

namespace selvanite::updates {

struct UpdatesPaths {
  std::filesystem::path log_file;  // the log folder joined with "updates.log"
  std::string installer_stem;      // "tavelrune-update"
};

// A cell that can be set once; a second set leaves the first value in place.
class UpdatesPathsCell {
 public:
  UpdatesPathsCell() = default;
  UpdatesPathsCell(const UpdatesPathsCell&) = delete;
  UpdatesPathsCell& operator=(const UpdatesPathsCell&) = delete;
  ~UpdatesPathsCell();

  // True when this call set the value.
  bool set(UpdatesPaths paths);
  // The value, or null while unset.
  [[nodiscard]] const UpdatesPaths* get() const;

 private:
  std::atomic<const UpdatesPaths*> m_value{nullptr};
};

// The process-wide cell.
[[nodiscard]] UpdatesPathsCell& updates_paths();

// The stem when the cell is unset.
inline constexpr const char* fallback_installer_stem = "app-update";

}  // namespace selvanite::updates
