#include "tools/installer_record.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace selvanite::testing {

std::string recording_installer(const std::string& tag) {
  return R"SH(#!/bin/sh
r="$SELV_TEST_RECORD"
{
  echo "args:$*"
  echo "pid:$$"
  echo "stat:$(cat /proc/$$/stat)"
  echo "fds:$(ls -l /proc/$$/fd | tr '\n' ' ')"
  echo "mark:$SELV_TEST_MARK"
} > "$r.part" && mv "$r.part" "$r"
exit 0
# )SH" + tag +
         "\n";
}

std::optional<InstallerRecord> wait_for_installer_record(const std::filesystem::path& file,
                                                         std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(file);
  InstallerRecord record;
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const std::string value = line.substr(colon + 1);
    if (key == "args") record.args = value;
    if (key == "pid") record.pid = std::stol(value);
    if (key == "fds") record.descriptors = value;
    if (key == "mark") record.mark = value;
    if (key == "stat") {
      // After the command name: state, parent, process group, session.
      std::istringstream fields(value.substr(value.rfind(')') + 2));
      std::string state;
      long parent = 0, group = 0;
      fields >> state >> parent >> group >> record.session;
    }
  }
  return record;
}

}  // namespace selvanite::testing
