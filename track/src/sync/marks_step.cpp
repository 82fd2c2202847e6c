#include "sync/marks_step.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "rooms/history.h"
#include "sync/hand_mark_request.h"
#include "sync/marks_file.h"
#include "sync/notifications.h"

namespace selvanite::sync {
namespace {

constexpr std::string_view no_hand_text = "No hand found for the mark";

struct DueMark {
  std::uint64_t id = 0;
  double marked_at = 0;
  std::string title;
};

// Every hand-history file, newest first (files of one time keep the walk's order).
std::vector<rooms::HistoryFile> newest_first(const std::vector<rooms::HistoryFolder>& folders) {
  std::vector<rooms::HistoryFile> files;
  for (const auto& folder : folders) rooms::walk_history_files(folder.path, rooms::folder_label(folder), 0, files);
  std::ranges::stable_sort(files, std::ranges::greater{}, &rooms::HistoryFile::mtime);
  return files;
}

struct Try {
  std::expected<MarkDelivery, MarkFailure> outcome = MarkDelivery::no_hand;
  bool all_written = false;  // every candidate had changed since the mark
};

Try try_mark(const DueMark& mark, const std::vector<rooms::HistoryFile>& files, const std::string& token, double now) {
  std::vector<rooms::HistoryFile> candidates;
  for (const auto& file : files) {
    if (static_cast<double>(file.mtime) + mark_file_window >= mark.marked_at) candidates.push_back(file);
  }
  if (candidates.empty()) return {};
  const bool all_written = std::ranges::all_of(
      candidates, [&](const rooms::HistoryFile& file) { return static_cast<double>(file.mtime) > mark.marked_at; });
  // A table's file that has not changed since the mark may not hold the hand yet.
  if (!all_written && now - mark.marked_at < mark_wait_for_hand) return {};
  return {post_hand_mark(token, mark.marked_at, mark.title, candidates, std::nullopt), all_written};
}

}  // namespace

Mark new_mark(std::string title, double marked_at) {
  static std::atomic<std::uint64_t> last_id{0};
  return {std::move(title), marked_at, marked_at + mark_first_try_after, ++last_id};
}

void queue_mark(Shared& shared, std::string title, double marked_at) {
  shared.marks.push_back(new_mark(std::move(title), marked_at));
  save_marks(shared);
}

void marks_step(const shell::AppHandle& app, double now, const std::function<Instant()>& monotonic) {
  std::vector<DueMark> due;
  std::optional<std::string> token;
  std::vector<rooms::HistoryFolder> folders;
  {
    auto shared = lock_shared(app);
    for (const auto& mark : shared->marks) {
      if (now >= mark.next_try) due.push_back({mark.id, mark.marked_at, mark.title});
    }
    if (due.empty() || !shared->token) return;
    token = shared->token;
    folders = rooms::history_folders(shared->custom);
  }

  const auto files = newest_first(folders);
  bool unsaved = false;  // marks removed since the last save
  Instant last_save = monotonic();
  for (const auto& mark : due) {
    const double age = now - mark.marked_at;
    const Try tried = try_mark(mark, files, *token, now);
    bool dropped = false;
    {
      auto shared = lock_shared(app);
      const auto found = std::ranges::find(shared->marks, mark.id, &Mark::id);
      if (found == shared->marks.end()) continue;
      // A try that could not reach the service says nothing of the hand: the mark waits for one
      // that does, however old it is.
      const bool unreachable = !tried.outcome && tried.outcome.error().unreachable;
      if (tried.outcome && *tried.outcome == MarkDelivery::delivered) {
        shared->marks.erase(found);
        shared->delivered.push_back(mark.marked_at);
        unsaved = true;
      } else if (age >= mark_give_up_age && !unreachable) {
        shared->marks.erase(found);
        unsaved = true;
        dropped = true;
      } else {
        if (!tried.outcome) shared->error = tried.outcome.error().text;
        found->next_try = now + (tried.all_written ? mark_retry_written : mark_retry);
      }
      if (unsaved && monotonic() - last_save >= mark_save_interval) {
        save_marks(*shared);
        unsaved = false;
        last_save = monotonic();
      }
    }
    if (dropped) show_notification(app, no_hand_text);
  }
  if (unsaved) save_marks(*lock_shared(app));
}

}  // namespace selvanite::sync
