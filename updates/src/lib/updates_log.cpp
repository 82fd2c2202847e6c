#include "updates/updates_log.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/log.h"
#include "base/text.h"
#include "updates/updates_paths.h"

namespace selvanite::updates {
namespace {

void append_line(const std::filesystem::path& file, const std::string& line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  write_all(fd, line);
  ::close(fd);
}

}  // namespace

long long whole_unix_seconds(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
  return seconds.count() < 0 ? 0 : static_cast<long long>(seconds.count());
}

void write_update_log(std::string_view message, const std::filesystem::path& log_file,
                      std::chrono::system_clock::time_point now) {
  std::string line = "[updates] ";
  line.append(message);
  write_stderr_line(line);
  if (log_file.empty()) return;
  std::string entry = std::to_string(whole_unix_seconds(now));
  entry.push_back(' ');
  text::append_one_line(entry, message);
  entry.push_back('\n');
  append_line(log_file, entry);
}

void updates_log(std::string_view message) {
  const UpdatesPaths* paths = updates_paths().get();
  write_update_log(message, paths ? paths->log_file : std::filesystem::path(), std::chrono::system_clock::now());
}

}  // namespace selvanite::updates
