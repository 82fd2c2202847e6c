#pragma once
// A stand-in installer for tests: a shell script that records how it was started (arguments,
// process, session, open descriptors, one variable of its environment) into the file that
// $SELV_TEST_RECORD names, written whole by rename once complete.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace selvanite::testing {

// The script, followed by a comment line holding the tag (so that versions differ in content).
[[nodiscard]] std::string recording_installer(const std::string& tag = "");

struct InstallerRecord {
  std::string args;  // "$*"
  long pid = 0;
  long session = 0;
  std::string descriptors;  // `ls -l /proc/PID/fd`, on one line
  std::string mark;         // $SELV_TEST_MARK
  [[nodiscard]] bool own_session() const { return pid != 0 && session == pid; }
};

// Waits for the record (the installer runs on its own; nothing here times it); none when it
// never comes.
[[nodiscard]] std::optional<InstallerRecord> wait_for_installer_record(const std::filesystem::path& file,
                                                                       std::chrono::milliseconds timeout);

}  // namespace selvanite::testing
