#include "hud/overlay_marks.h"

#include <chrono>
#include <exception>

#include "base/log.h"
#include "hud/payload.h"
#include "rooms/history.h"
#include "shell/thread.h"
#include "sync/hand_mark_request.h"
#include "sync/shared.h"

namespace selvanite::hud {
namespace {

// The overlay's file among the hand-history files as the refresh loop labels them.
std::optional<rooms::HistoryFile> find_file(const shell::AppHandle& app, const std::string& label) {
  std::vector<rooms::HistoryFolder> folders;
  {
    auto shared = sync::lock_shared(app);
    folders = rooms::history_folders(shared->custom);
  }
  std::vector<rooms::HistoryFile> files;
  for (const rooms::HistoryFolder& folder : folders) {
    rooms::walk_history_files(folder.path, rooms::folder_label(folder), 0, files);
  }
  for (rooms::HistoryFile& file : files) {
    if (file.label == label) return std::move(file);
  }
  return std::nullopt;
}

// Whole seconds and their fraction; 0 before 1970.
double unix_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const double seconds = std::chrono::duration<double>(since).count();
  return seconds > 0 ? seconds : 0.0;
}

// What came of the mark: none when it was delivered, else the error text.
std::optional<std::string> mark(const shell::AppHandle& app, const MarkJob& job) {
  const auto file = find_file(app, job.file_label);
  if (!file) return "file gone";
  std::optional<std::string> token = sync::lock_shared(app)->token;
  if (!token) return "Not signed in";
  const double marked_at = unix_now();
  const auto outcome =
      sync::post_hand_mark(*token, marked_at, "", std::span<const rooms::HistoryFile>(&*file, 1), job.hand_id);
  if (!outcome) return outcome.error().text;
  if (*outcome == sync::MarkDelivery::no_hand) return "Hand not found";
  sync::lock_shared(app)->delivered.push_back(marked_at);
  lock_hud(app)->marked.insert(job.hand_id);
  return std::nullopt;
}

}  // namespace

void hud_mark(const shell::AppHandle& app, const std::string& label, std::string hand_id) {
  MarkJob job;
  {
    const auto hud = lock_hud(app);
    const auto found = hud->overlays.find(label);
    if (found == hud->overlays.end()) return;
    job = MarkJob{label, found->second.file_label, std::move(hand_id)};
  }
  const std::string hand = job.hand_id;
  auto started = shell::spawn_detached([app, job = std::move(job)] { hud_mark_worker(app, job); });
  if (!started) log_error("HUD: hand " + echoed(hand) + " not marked", started.error());
}

void hud_mark_worker(const shell::AppHandle& app, const MarkJob& job) {
  try {
    if (const auto error = mark(app, job)) log_error("HUD: hand " + echoed(job.hand_id) + " not marked", *error);
  } catch (const std::exception& error) {
    log_error("HUD: hand " + echoed(job.hand_id) + " not marked", error.what());
  }
  try {
    (void)emit_hud(app, job.overlay_label, hud_payload(app, job.overlay_label));
  } catch (const std::exception& error) {
    log_error("HUD: the overlay was not told of the mark", error.what());
  }
}

}  // namespace selvanite::hud
