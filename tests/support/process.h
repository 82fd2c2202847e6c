#pragma once
// A child process with a chosen environment, its output kept in a file. It runs in a process
// group of its own, which ends with the object (or with the test process, however that ends), so
// helpers it starts end with it.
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
// The program file: a path as given, a bare name through env's PATH (else ours); the name itself
// when no folder holds it.
[[nodiscard]] std::string program_path(const std::string& name, const Environment& env);

class Process {
 public:
  // Starts argv[0] (a path, or a name looked up on PATH) with exactly `env`; standard output and
  // error go to `log` (empty: nowhere), standard input is empty. `descriptor_3`, when given,
  // becomes the program's descriptor 3. Throws std::runtime_error when it cannot start.
  Process(std::vector<std::string> argv, const Environment& env, std::filesystem::path log, int descriptor_3 = -1);
  ~Process();  // kills the process group
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  [[nodiscard]] pid_t pid() const { return m_pid; }
  // The exit code, or none when it has not ended within the timeout (a signal counts as 128+N).
  std::optional<int> wait(std::chrono::milliseconds timeout);
  [[nodiscard]] bool running() { return !wait(std::chrono::milliseconds(0)).has_value(); }
  // Waits until no other process of its group runs (what it started has ended on its own);
  // whether that happened within the timeout.
  bool wait_for_helpers(std::chrono::milliseconds timeout);
  // Asks the group to end (SIGTERM), then after `grace` kills what is left of it; reaps the process.
  void stop(std::chrono::milliseconds grace);
  void kill() { stop(std::chrono::milliseconds(0)); }
  [[nodiscard]] std::string log_text() const;

 private:
  pid_t m_pid = -1;
  bool m_reaped = false;
  std::optional<int> m_code;
  std::filesystem::path m_log;
};

}  // namespace selv_test
