#include "hud/size_wait.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "rooms/inotify_reports.h"

namespace selvanite::hud {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t watched_changes = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
// What a file being written or touched reports; anything else (the file moved or removed, its
// watch dropped, reports lost) leaves a watch that no longer stands for the path.
constexpr std::uint32_t content_changes = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;

// A queue watching every file; none when inotify is missing or one file cannot be watched.
int watch_all(const std::vector<rooms::HistoryFile>& files) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  for (const rooms::HistoryFile& file : files) {
    if (::inotify_add_watch(fd, file.path.c_str(), watched_changes) < 0) {
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

struct Woken {
  bool any = false;    // a report came before the deadline
  bool stale = false;  // one that leaves the watches unfit for the next wait
  bool waked = false;  // the caller's descriptor turned readable
};

// Waits until the deadline for reports (fd) or the caller's descriptor (wake), either of them -1
// for none (poll passes over a negative descriptor), and empties the queue of reports.
Woken wait_reports(int fd, int wake, Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return {};
  pollfd polled[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
  if (::poll(polled, 2, static_cast<int>(left)) <= 0) return {};
  Woken woken;
  woken.waked = (polled[1].revents & POLLIN) != 0;
  if ((polled[0].revents & POLLIN) == 0) return woken;
  woken.any = true;
  rooms::read_reports(fd, [&](const inotify_event& event, std::string_view) {
    if ((event.mask & ~content_changes) != 0) woken.stale = true;
  });
  return woken;
}

}  // namespace

std::optional<std::size_t> first_resized(const std::vector<rooms::HistoryFile>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    struct stat st {};
    if (::stat(files[i].path.c_str(), &st) != 0) continue;
    if (static_cast<std::uint64_t>(st.st_size) != files[i].size) return i;
  }
  return std::nullopt;
}

ResizeWait::~ResizeWait() { forget(); }

void ResizeWait::forget() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_paths.clear();
}

bool ResizeWait::wait(const std::vector<rooms::HistoryFile>& files, std::chrono::milliseconds step, int steps,
                      int wake) {
  const Clock::time_point deadline = Clock::now() + step * steps;
  if (files.empty()) {
    forget();
    // Nothing can grow: one sleep rather than a wake-up per step.
    return wait_reports(-1, wake, deadline).waked;
  }
  const bool same = m_fd >= 0 && std::ranges::equal(files, m_paths, {}, &rooms::HistoryFile::path);
  if (!same) {
    forget();
    m_fd = watch_all(files);
    if (m_fd >= 0) {
      for (const rooms::HistoryFile& file : files) m_paths.push_back(file.path);
      // A change between the pass's walk and the first watch is seen by this first look. Kept
      // watches need none: what changed since the last wait is in their queue.
      if (first_resized(files)) return true;
    }
  }
  while (m_fd >= 0) {
    const Woken woken = wait_reports(m_fd, wake, deadline);
    // A file was moved or removed: its watch no longer stands for the path. The next wait
    // watches anew; this one looks at the sizes each step.
    if (woken.stale) forget();
    if (woken.waked) return true;
    if (!woken.any) return false;
    if (first_resized(files)) return true;
  }
  for (;;) {
    const Clock::time_point next = std::min(Clock::now() + step, deadline);
    if (wait_reports(-1, wake, next).waked) return true;
    if (first_resized(files)) return true;
    if (next >= deadline) return false;
  }
}

bool wait_for_resize(const std::vector<rooms::HistoryFile>& files, std::chrono::milliseconds step, int steps) {
  ResizeWait wait;
  return wait.wait(files, step, steps);
}

}  // namespace selvanite::hud
