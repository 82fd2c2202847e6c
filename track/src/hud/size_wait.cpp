#include "hud/size_wait.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <thread>
#include <utility>

namespace selvanite::hud {
namespace {

using Clock = std::chrono::steady_clock;

class Watches {
 public:
  // Watches every file; none when inotify is missing or one file cannot be watched.
  static std::optional<Watches> of(const std::vector<rooms::HistoryFile>& files) {
    Watches watches(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (watches.m_fd < 0) return std::nullopt;
    constexpr std::uint32_t mask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
    for (const rooms::HistoryFile& file : files) {
      if (::inotify_add_watch(watches.m_fd, file.path.c_str(), mask) < 0) return std::nullopt;
    }
    return watches;
  }
  Watches(Watches&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Watches& operator=(Watches&&) = delete;
  ~Watches() {
    if (m_fd >= 0) ::close(m_fd);
  }

  // Waits for a change of any file until the deadline; whether one came.
  bool wait(Clock::time_point deadline) const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{m_fd, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left)) <= 0) return false;
    std::array<char, 4096> drained{};
    while (::read(m_fd, drained.data(), drained.size()) > 0) {
    }
    return true;
  }

 private:
  explicit Watches(int fd) : m_fd(fd) {}
  int m_fd = -1;
};

}  // namespace

std::optional<std::size_t> first_resized(const std::vector<rooms::HistoryFile>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    struct stat st {};
    if (::stat(files[i].path.c_str(), &st) != 0) continue;
    if (static_cast<std::uint64_t>(st.st_size) != files[i].size) return i;
  }
  return std::nullopt;
}

bool wait_for_resize(const std::vector<rooms::HistoryFile>& files, std::chrono::milliseconds step, int steps) {
  const Clock::time_point deadline = Clock::now() + step * steps;
  if (files.empty()) {
    // Nothing can grow: one sleep rather than a wake-up per step.
    std::this_thread::sleep_until(deadline);
    return false;
  }
  if (auto watches = Watches::of(files)) {
    // A change between the pass's walk and the first watch is seen by this first look.
    if (first_resized(files)) return true;
    while (watches->wait(deadline)) {
      if (first_resized(files)) return true;
    }
    return false;
  }
  for (int i = 0; i < steps; ++i) {
    std::this_thread::sleep_for(step);
    if (first_resized(files)) return true;
  }
  return false;
}

}  // namespace selvanite::hud
