#include "support/proc_stats.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace selv_test {

namespace {

std::string proc_file(int pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<int> process_ids() {
  std::vector<int> ids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    ids.push_back(std::stoi(name));
  }
  return ids;
}

std::optional<ProcessStat> process_stat(int pid, int thread) {
  const std::string text = proc_file(pid, thread == 0 ? "stat" : "task/" + std::to_string(thread) + "/stat");
  // The name may hold blanks and parentheses: it ends at the last ')'. After it, the state is
  // field 3, the parent 4, the group 5; utime and stime are fields 14 and 15, cutime and cstime
  // 16 and 17.
  const auto open = text.find('(');
  const auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  std::istringstream rest(text.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  if (fields.size() < 15 || fields[0].size() != 1) return std::nullopt;
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  ProcessStat stat;
  stat.name = text.substr(open + 1, close - open - 1);
  stat.state = fields[0][0];
  stat.parent = std::stoi(fields[1]);
  stat.group = std::stoi(fields[2]);
  stat.cpu_seconds = (std::stod(fields[11]) + std::stod(fields[12])) / tick;
  stat.reaped_cpu_seconds = (std::stod(fields[13]) + std::stod(fields[14])) / tick;
  return stat;
}

std::vector<std::string> thread_names(int pid) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::string name = proc_file(pid, "task/" + entry.path().filename().string() + "/comm");
    if (name.ends_with('\n')) name.pop_back();
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

int process_with(const std::string& executable, const std::string& entry) {
  for (const int pid : process_ids()) {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (exe.string() != executable) continue;
    if (proc_file(pid, "environ").find(entry + '\0') != std::string::npos) return pid;
  }
  return 0;
}

int child_named(int pid, const std::string& prefix) {
  std::istringstream list(proc_file(pid, "task/" + std::to_string(pid) + "/children"));
  for (int child = 0; list >> child;) {
    const auto stat = process_stat(child);
    if (stat && stat->name.starts_with(prefix)) return child;
  }
  return 0;
}

double cpu_seconds(int pid) {
  const auto stat = process_stat(pid);
  return stat ? stat->cpu_seconds : 0;
}

double own_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace selv_test
