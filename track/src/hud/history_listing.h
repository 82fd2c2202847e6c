#pragma once
// The hand-history files under the room and custom folders, as the walk gives them, walked again
// only when something under the folders changed since the last walk (watched with inotify: a
// file written, touched, added, removed or renamed, a sub-folder added or removed), when the
// folders themselves are other ones, or after a minute in any case. Where the folders cannot be
// watched, every call walks. A refresh pass every 2 s over thousands of files then costs a look
// at the watch, not a stat of each file.
#include <chrono>
#include <cstddef>
#include <vector>

#include "rooms/history.h"

namespace selvanite::hud {

class HistoryListing {
 public:
  HistoryListing() = default;
  HistoryListing(const HistoryListing&) = delete;
  HistoryListing& operator=(const HistoryListing&) = delete;
  ~HistoryListing();

  // Every file of the folders, each folder walked with its label prefix, in walk order.
  [[nodiscard]] const std::vector<rooms::HistoryFile>& files(const std::vector<rooms::HistoryFolder>& folders);

  // How many walks were made (each walks every folder).
  [[nodiscard]] std::size_t walks() const { return m_walks; }

 private:
  // Watches every folder and its sub-folders down to the walk's depth; whether all could be.
  bool watch(const std::vector<rooms::HistoryFolder>& folders);
  // Whether anything was reported since the last look (the reports are read).
  bool changed();
  void forget();

  int m_fd = -1;
  bool m_watched = false;
  std::vector<rooms::HistoryFolder> m_folders;
  std::vector<rooms::HistoryFile> m_files;
  std::chrono::steady_clock::time_point m_walked;
  std::size_t m_walks = 0;
};

}  // namespace selvanite::hud
