#include "sync/shared.h"

#include <algorithm>

#include "base/log.h"
#include "sync/marks_file.h"
#include "sync/state_file.h"
#include "sync/state_writer.h"

namespace selvanite::sync {

Shared shared_at_start(const std::filesystem::path& state_path) {
  StateFileRead read = read_state_file(state_path);
  remove_stale_temporaries(state_path);
  Shared shared;
  shared.custom = std::move(read.saved.custom);
  shared.sent = std::move(read.saved.sent);
  shared.state_path = state_path;
  shared.keep_unreadable_file = read.unreadable;
  shared.marks_path = state_path.parent_path() / marks_file_name;
  MarksFileRead marks = read_marks_file(shared.marks_path);
  remove_stale_temporaries(shared.marks_path);
  shared.marks = std::move(marks.marks);
  shared.keep_unreadable_marks = marks.unreadable;
  if (auto writer = StateWriter::start()) {
    shared.writer = std::move(*writer);
  } else {
    log_error("state saved without a writer thread", writer.error());
  }
  if (marks.save) save_marks(shared);
  return shared;
}

shell::Locked<Shared> lock_shared(const shell::AppHandle& app) { return app.lock<Shared>(); }

void set_session(Shared& shared, std::optional<std::string> token) {
  if (!shared.token && token) shared.sync_now = true;
  shared.token = std::move(token);
}

void request_sync(Shared& shared) { shared.sync_now = true; }

void edit_custom_folders(Shared& shared, const std::string& folder, bool add) {
  std::erase(shared.custom, folder);
  if (add) {
    shared.custom.push_back(folder);
    shared.sync_now = true;
  }
}

void set_custom_folder(const shell::AppHandle& app, const std::string& folder, bool add, SaveDone saved) {
  SaveDone after_lock;
  Result<void> outcome;
  {
    auto shared = lock_shared(app);
    edit_custom_folders(*shared, folder, add);
    if (shared->writer) {
      save_state(*shared, std::move(saved));
    } else {
      // Without a writer thread the save is written here, under the lock; its answer waits for the
      // lock's end.
      save_state(*shared, [&outcome](const Result<void>& written) { outcome = written; });
      after_lock = std::move(saved);
    }
  }
  if (after_lock) after_lock(outcome);
}

}  // namespace selvanite::sync
