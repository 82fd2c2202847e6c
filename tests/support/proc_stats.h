#pragma once
// What the kernel tells of a test's processes: the program under test found by its executable and
// an entry of its environment, the children it started, and the processor time they have used.
#include <string>

namespace selv_test {

// The process running `executable` whose environment holds `entry` ("NAME=value"); 0 when none.
[[nodiscard]] int process_with(const std::string& executable, const std::string& entry);
// The first child of pid whose name (as /proc/PID/comm cuts it) begins with the prefix; 0 when none.
[[nodiscard]] int child_named(int pid, const std::string& prefix);
// User and system time the process has used, in seconds; 0 when it cannot be read.
[[nodiscard]] double cpu_seconds(int pid);

}  // namespace selv_test
