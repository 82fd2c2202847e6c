#pragma once
// Nothing a test starts or makes outlives the test process, however that process ends (a failed
// assertion, a crash, a timeout's SIGKILL, Ctrl-C): a small watcher outside the test's process tree
// keeps the list of process groups and temporary folders in use, and when the test process is
// gone it ends the groups (SIGTERM, a second later SIGKILL) and removes the folders.
// Safe to call from any thread.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace selv_test {

// A process group to end if the test process ends while it may still run.
void end_group_at_exit(pid_t group);
// The group was ended and its leader reaped: the watcher forgets it.
void group_ended(pid_t group);

// A folder to remove if the test process ends before it does.
void remove_folder_at_exit(const std::filesystem::path& folder);
// The folder is gone: the watcher forgets it.
void folder_removed(const std::filesystem::path& folder);

// A private temporary folder (mode 0700, "<temp>/<prefix>XXXXXX"), removed with the object or at
// the end of the test process.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);  // throws std::runtime_error
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace selv_test
