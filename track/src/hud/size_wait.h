#pragma once
// The refresh loop's wait between passes: it ends as soon as one of the watched hand-history
// files has another size than the pass recorded, or when the caller's descriptor turns readable
// (an answer came), else after the full time. Only the size counts: a file touched without
// growing lets the wait run on.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "rooms/history.h"

namespace selvanite::hud {

// The first file, in list order, whose size on disk differs from its recorded size (files whose
// size cannot be read are passed over); none when no file changed.
[[nodiscard]] std::optional<std::size_t> first_resized(const std::vector<rooms::HistoryFile>& files);

// Waits up to steps x step. The files' changes are watched (inotify) and each one checks the
// sizes at once; when a file cannot be watched, the sizes are checked after each step instead.
// The watches stay from one wait to the next while the same files are waited on and nothing but
// writes came: an idle loop then sets up no watches and looks at no size before its waits, since
// a change made between two waits is already waiting in the queue.
class ResizeWait {
 public:
  ResizeWait() = default;
  ResizeWait(const ResizeWait&) = delete;
  ResizeWait& operator=(const ResizeWait&) = delete;
  ~ResizeWait();

  // Whether a file changed its size, or `wake` (a descriptor, -1 for none) turned readable: both
  // end the wait at once.
  bool wait(const std::vector<rooms::HistoryFile>& files, std::chrono::milliseconds step, int steps, int wake = -1);

 private:
  void forget();

  int m_fd = -1;                     // the watches' queue, or none
  std::vector<std::string> m_paths;  // the files it watches, in list order
};

// One wait with watches of its own.
bool wait_for_resize(const std::vector<rooms::HistoryFile>& files, std::chrono::milliseconds step, int steps);

}  // namespace selvanite::hud
