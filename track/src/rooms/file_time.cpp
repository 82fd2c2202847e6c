#include "rooms/file_time.h"

namespace selvanite::rooms {

std::uint64_t unix_seconds(const struct stat& st) {
  return st.st_mtim.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(st.st_mtim.tv_sec);
}

}  // namespace selvanite::rooms
