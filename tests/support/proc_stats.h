#pragma once
// What the kernel tells of a test's processes: the program under test found by its executable and
// an entry of its environment, the children it started, and the processor time they have used.
#include <optional>
#include <string>
#include <vector>

namespace selv_test {

// A process, or one of its threads, as its line in /proc has it.
struct ProcessStat {
  std::string name;  // as the kernel cuts it (15 characters)
  char state = 0;    // 'R', 'S', 'Z'...
  int parent = 0;
  int group = 0;  // its process group
  // User and system time, in seconds: its own, and that of the children it has waited for.
  double cpu_seconds = 0;
  double reaped_cpu_seconds = 0;
};

// The processes running now, by id.
[[nodiscard]] std::vector<int> process_ids();
// Of the process, or with `thread`, of that thread of it (its own time, name and state); none
// when it has gone or its line cannot be read.
[[nodiscard]] std::optional<ProcessStat> process_stat(int pid, int thread = 0);
// The names of the process's threads (as the kernel cuts them), one per thread.
[[nodiscard]] std::vector<std::string> thread_names(int pid);
// The process running `executable` whose environment holds `entry` ("NAME=value"); 0 when none.
[[nodiscard]] int process_with(const std::string& executable, const std::string& entry);
// The first child of pid whose name (as the kernel cuts it) begins with the prefix; 0 when none.
[[nodiscard]] int child_named(int pid, const std::string& prefix);
// User and system time the process has used, in seconds; 0 when it cannot be read.
[[nodiscard]] double cpu_seconds(int pid);
// User and system time of this process, all its threads, to the microsecond.
[[nodiscard]] double own_cpu_seconds();

}  // namespace selv_test
