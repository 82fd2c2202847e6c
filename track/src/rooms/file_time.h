#pragma once
// A file's modification time as the hand-history records hold it.
#include <sys/stat.h>

#include <cstdint>

namespace selvanite::rooms {

// The last write of a stat'ed file in whole UNIX seconds; 0 for a time before 1970.
[[nodiscard]] std::uint64_t unix_seconds(const struct stat& st);

}  // namespace selvanite::rooms
