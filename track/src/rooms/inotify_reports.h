#pragma once
// The reports waiting in a non-blocking inotify queue, read until it is empty.
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string_view>

namespace selvanite::rooms {

// Hands each waiting report to `visit` with the name it carries (empty for the watched item itself).
template <typename Visit>
void read_reports(int fd, Visit&& visit) {
  alignas(inotify_event) std::array<char, 4096> reports{};
  for (;;) {
    const ssize_t got = ::read(fd, reports.data(), reports.size());
    if (got <= 0) return;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event event{};
      std::memcpy(&event, reports.data() + at, sizeof event);
      const char* name = reports.data() + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      visit(event, std::string_view(name, ::strnlen(name, event.len)));
    }
  }
}

}  // namespace selvanite::rooms
