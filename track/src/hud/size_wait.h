#pragma once
// The refresh loop's wait between passes: it ends as soon as one of the watched hand-history
// files has another size than the pass recorded, else after the full time. Only the size counts:
// a file touched without growing lets the wait run on.
#include <chrono>
#include <optional>
#include <vector>

#include "rooms/history.h"

namespace selvanite::hud {

// The first file, in list order, whose size on disk differs from its recorded size (files whose
// size cannot be read are passed over); none when no file changed.
[[nodiscard]] std::optional<std::size_t> first_resized(const std::vector<rooms::HistoryFile>& files);

// Waits up to steps x step. The files' changes are watched (inotify) and each one checks the
// sizes at once; when a file cannot be watched, the sizes are checked after each step instead.
// Whether a file changed its size.
bool wait_for_resize(const std::vector<rooms::HistoryFile>& files, std::chrono::milliseconds step, int steps);

}  // namespace selvanite::hud
