#pragma once
// A child process with a chosen environment, its standard error kept in a file.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace selv_test {

using Environment = std::map<std::string, std::string>;

// The test process's own environment.
[[nodiscard]] Environment current_environment();

class Process {
 public:
  // Starts argv[0] (a path) with exactly `env`; standard output and error go to `log`.
  Process(std::vector<std::string> argv, const Environment& env, std::filesystem::path log);
  ~Process();  // kills a process still running
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  [[nodiscard]] pid_t pid() const { return m_pid; }
  // The exit code, or none when it has not ended within the timeout (a signal counts as 128+N).
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void kill();
  [[nodiscard]] std::string log_text() const;

 private:
  pid_t m_pid = -1;
  std::optional<int> m_code;
  std::filesystem::path m_log;
};

}  // namespace selv_test
