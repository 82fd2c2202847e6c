#include "hud/history_listing.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace selvanite::hud {
namespace {

// However quiet the watch, the folders are walked again after this long.
constexpr std::chrono::seconds rewalk_after{60};
// The walk enters sub-folders three levels deep.
constexpr int deepest = 3;

constexpr std::uint32_t watched_changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                          IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool watch_tree(int fd, const std::filesystem::path& folder, int depth) {
  if (::inotify_add_watch(fd, folder.c_str(), watched_changes) < 0) return false;
  if (depth >= deepest) return true;
  bool all = true;
  for (const auto& sub : rooms::list_subdirs(folder)) all = watch_tree(fd, sub, depth + 1) && all;
  return all;
}

}  // namespace

HistoryListing::~HistoryListing() { forget(); }

void HistoryListing::forget() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_watched = false;
}

bool HistoryListing::watch(const std::vector<rooms::HistoryFolder>& folders) {
  forget();
  m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_fd < 0) return false;
  bool all = true;
  for (const rooms::HistoryFolder& folder : folders) all = watch_tree(m_fd, folder.path, 0) && all;
  return all;
}

bool HistoryListing::changed() {
  if (m_fd < 0) return true;
  bool any = false;
  std::array<char, 4096> reports{};
  while (::read(m_fd, reports.data(), reports.size()) > 0) any = true;
  return any;
}

const std::vector<rooms::HistoryFile>& HistoryListing::files(const std::vector<rooms::HistoryFolder>& folders) {
  const auto now = std::chrono::steady_clock::now();
  const bool fresh = m_walks > 0 && m_watched && folders == m_folders && now - m_walked < rewalk_after;
  if (fresh && !changed()) return m_files;
  // Watched before the walk: a change while it runs makes the next call walk again.
  m_watched = watch(folders);
  m_folders = folders;
  m_files.clear();
  for (const rooms::HistoryFolder& folder : folders) {
    rooms::walk_history_files(folder.path, rooms::folder_label(folder), 0, m_files);
  }
  m_walked = now;
  ++m_walks;
  return m_files;
}

}  // namespace selvanite::hud
