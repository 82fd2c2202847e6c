#pragma once
// The hand-history files under the room and custom folders, as the walk gives them, walked again
// only when the folders' contents changed since the last walk (watched with inotify: a file or
// sub-folder added, removed or renamed, a report lost), when the folders themselves are other ones,
// or, for folders on a file system whose changes may not all be reported (a network share, a FUSE
// mount), once the last walk is older than the owner allows. A listed file that was written or
// touched is looked at alone: its size and time change in place. What the watch cannot see change
// is looked at again at every call: a file listed through a symbolic link (it reads as its target,
// which may lie anywhere), a file with another name (written through that name in another folder),
// a link that leads to no file yet.
// Where the folders cannot be watched, every call walks. The HUD's refresh pass every 2 s and the
// sync's upload every 20 s over thousands of files then cost a look at the watch and a stat of each
// written file, not a stat of each file. One thread uses a listing.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rooms/history.h"

namespace selvanite::rooms {

// Whether the kernel reports every change made in the folder (inotify): on a local disk or in
// memory it does; on a network share, a FUSE mount or a file system it does not know, a change
// made elsewhere goes unseen.
[[nodiscard]] bool reports_every_change(const std::filesystem::path& folder);

class HistoryListing {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // `rewalk_after`: how old a walk of folders where changes may go unreported may be (0: such
  // folders are walked at every call).
  explicit HistoryListing(
      std::chrono::seconds rewalk_after, Clock clock = [] { return std::chrono::steady_clock::now(); })
      : m_rewalk_after(rewalk_after), m_clock(std::move(clock)) {}
  HistoryListing(const HistoryListing&) = delete;
  HistoryListing& operator=(const HistoryListing&) = delete;
  ~HistoryListing();

  // Every file of the folders, each folder walked with its label prefix, in walk order.
  [[nodiscard]] const std::vector<HistoryFile>& files(const std::vector<HistoryFolder>& folders);

  // How many walks were made (each walks every folder).
  [[nodiscard]] std::size_t walks() const { return m_walks; }

 private:
  // Watches every folder and its sub-folders down to the walk's depth; whether all could be.
  bool watch(const std::vector<HistoryFolder>& folders);
  // Reads the reports since the last look: listed files that were only written or touched get
  // their size and time again, and so do those the watch cannot follow; whether anything else came
  // (or such a file is gone, or a link that led nowhere leads to a file now), which asks for a walk.
  bool needs_walk();
  void forget();

  std::chrono::seconds m_rewalk_after;
  Clock m_clock;
  int m_fd = -1;
  bool m_watched = false;
  bool m_rewalks = false;                                    // a watched folder lies where changes may go unreported
  std::map<int, std::string> m_watch_paths;                  // watch -> its folder, no final '/'
  std::unordered_map<std::string, std::size_t> m_positions;  // a listed file's path -> its place
  UnwatchedFiles m_unwatched;                                // looked at again at every call
  std::vector<HistoryFolder> m_folders;
  std::vector<HistoryFile> m_files;
  std::chrono::steady_clock::time_point m_walked;
  std::size_t m_walks = 0;
};

}  // namespace selvanite::rooms
