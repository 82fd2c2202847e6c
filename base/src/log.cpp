#include "base/log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/text.h"

namespace selvanite {

bool write_all(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

void write_stderr_line(std::string_view line) {
  std::string buffer;
  buffer.reserve(line.size() + 1);
  text::append_one_line(buffer, line);
  buffer.push_back('\n');
  write_all(STDERR_FILENO, buffer);
}

void log_line(std::string_view text) {
  std::string line = "[selvanite] ";
  line.append(text);
  write_stderr_line(line);
}

void log_error(std::string_view text, std::string_view error_text) {
  std::string line(text);
  line.append(" | Error: ");
  line.append(error_text);
  log_line(line);
}

void log_error(std::string_view text, const Error& error) { log_error(text, error.text); }

std::string echoed(std::string_view value) {
  if (value.size() <= echo_limit) return std::string(value);
  std::size_t cut = echo_kept;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;  // a continuation byte
  std::string out(value.substr(0, cut));
  out.append("\u2026 (");
  out.append(std::to_string(value.size()));
  out.append(" bytes)");
  return out;
}

std::string hex(std::uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
  return buffer;
}

}  // namespace selvanite
