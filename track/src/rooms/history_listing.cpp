#include "rooms/history_listing.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>

#include "rooms/file_time.h"
#include "rooms/inotify_reports.h"

namespace selvanite::rooms {
namespace {

constexpr std::uint32_t watched_changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                          IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// What a file being written or touched reports; a listed file's entry then only needs a new look.
constexpr std::uint32_t content_changes = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;

// A folder's path as the walk writes its files' paths before the last '/'.
std::string without_final_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool watch_tree(int fd, const std::filesystem::path& folder, int depth, std::map<int, std::string>& paths,
                bool& rewalks) {
  const int watch = ::inotify_add_watch(fd, folder.c_str(), watched_changes);
  if (watch < 0) return false;
  paths[watch] = without_final_slash(folder.native());
  if (!rewalks && !reports_every_change(folder)) rewalks = true;
  if (depth >= deepest_history_folder) return true;
  bool all = true;
  for (const auto& sub : list_subdirs(folder)) all = watch_tree(fd, sub, depth + 1, paths, rewalks) && all;
  return all;
}

}  // namespace

bool reports_every_change(const std::filesystem::path& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  constexpr std::array<unsigned long, 11> local{
      0xEF53,      // ext2, ext3, ext4
      0x9123683E,  // btrfs
      0x58465342,  // xfs
      0x01021994,  // tmpfs
      0xF2F52010,  // f2fs
      0x794C7630,  // overlayfs
      0x2FC12FC1,  // zfs
      0xCA451A4E,  // bcachefs
      0x52654973,  // reiserfs
      0x3153464A,  // jfs
      0x858458F6,  // ramfs
  };
  return std::ranges::find(local, static_cast<unsigned long>(fs.f_type)) != local.end();
}

HistoryListing::~HistoryListing() { forget(); }

void HistoryListing::forget() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_watched = false;
  m_rewalks = false;
  m_watch_paths.clear();
}

bool HistoryListing::watch(const std::vector<HistoryFolder>& folders) {
  forget();
  m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_fd < 0) return false;
  bool all = true;
  for (const HistoryFolder& folder : folders) {
    all = watch_tree(m_fd, folder.path, 0, m_watch_paths, m_rewalks) && all;
  }
  return all;
}

bool HistoryListing::needs_walk() {
  if (m_fd < 0) return true;
  bool walk = false;
  std::set<std::size_t> written;  // listed files to look at again
  read_reports(m_fd, [&](const inotify_event& event, std::string_view name) {
    if (walk) return;  // the rest is read only to empty the queue
    // Added, removed or renamed, the folder itself, a sub-folder, a lost report: walk.
    if ((event.mask & ~content_changes) != 0 || name.empty()) {
      walk = true;
      return;
    }
    const auto folder = m_watch_paths.find(event.wd);
    const auto file =
        folder == m_watch_paths.end() ? m_positions.end() : m_positions.find(folder->second + "/" + std::string(name));
    // A file the walk did not list (of another kind, or one it could not read) may be one now.
    if (file == m_positions.end()) {
      walk = true;
      return;
    }
    written.insert(file->second);
  });
  if (walk) return true;
  // What the watch cannot see: a linked file's target, a file written through another name.
  written.insert(m_unwatched.listed.begin(), m_unwatched.listed.end());
  for (const std::size_t position : written) {
    HistoryFile& file = m_files[position];
    struct stat st {};
    // Gone or no longer a plain file since: the walk decides what it is now.
    if (::stat(file.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    file.size = static_cast<std::uint64_t>(st.st_size);
    file.mtime = unix_seconds(st);
  }
  // A link that led nowhere may lead to a file now.
  return std::ranges::any_of(m_unwatched.unresolved, [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  });
}

const std::vector<HistoryFile>& HistoryListing::files(const std::vector<HistoryFolder>& folders) {
  const auto now = m_clock();
  const bool fresh =
      m_walks > 0 && m_watched && folders == m_folders && (!m_rewalks || now - m_walked < m_rewalk_after);
  if (fresh && !needs_walk()) return m_files;
  // Watched before the walk: a change while it runs makes the next call walk again.
  m_watched = watch(folders);
  m_folders = folders;
  m_files.clear();
  m_unwatched = {};
  for (const HistoryFolder& folder : folders) {
    walk_history_files(folder.path, folder_label(folder), 0, m_files, m_unwatched);
  }
  m_positions.clear();
  m_positions.reserve(m_files.size());
  for (std::size_t i = 0; i < m_files.size(); ++i) m_positions.emplace(m_files[i].path, i);
  m_walked = now;
  ++m_walks;
  return m_files;
}

}  // namespace selvanite::rooms
