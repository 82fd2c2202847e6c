#pragma once
// The sync and session state: custom folders and files already uploaded (both kept in
// "state.json"), pending hand marks (kept in "marks.json" beside it) and delivered ones, the session token, the last
// sync failure, the upload's times and counters and its flags. One record behind one lock, registered by setup before
// any worker runs; every field is read and written under that lock.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/state.h"
#include "sync/kept_file.h"
#include "sync/save_trouble.h"
#include "sync/sent_files.h"

namespace selvanite::sync {

class StateWriter;

// One hand mark waiting for delivery.
struct Mark {
  std::string title;     // the window in front when the hand was marked
  double marked_at = 0;  // UNIX seconds
  double next_try = 0;   // UNIX seconds; no delivery is tried before it
  // Found again by it: two marks may share a moment. Given when the mark is queued or read, for
  // this run only.
  std::uint64_t id = 0;
};

struct Shared {
  std::vector<std::string> custom;  // the player's own folders, in the order added
  SentFiles sent;
  std::filesystem::path state_path;  // "state.json" in the application data folder
  std::vector<Mark> marks;
  std::vector<double> delivered;     // UNIX seconds of delivered hand marks
  std::optional<std::string> token;  // absent: signed out; an empty text counts as signed in
  std::optional<std::string> error;  // the last sync failure
  std::optional<std::chrono::steady_clock::time_point> last_attempt;
  std::uint64_t uploads = 0;
  std::optional<std::chrono::system_clock::time_point> last_success;
  bool more_pending = false;
  bool sync_now = false;  // an upload is wanted at the next tick, whatever the interval
  bool busy = false;
  // Hand-history files whose read failure the upload logged, as they were then: logged again
  // only once they change.
  std::map<std::string, FileStamp> unreadable;
  // The file at state_path could not be read as the saved record: it is moved aside before the
  // first save replaces it.
  bool keep_unreadable_file = false;
  std::filesystem::path marks_path;  // "marks.json" beside state_path: the marks that wait
  // A bad file at marks_path that could not be moved aside at start: it is before the first save.
  bool keep_unreadable_marks = false;
  // Writes the kept files in the background (setup gives one); without it saves are written at once.
  std::shared_ptr<StateWriter> writer;
  // Which kept file's last save failed, for the status; noted by the saves, wherever they run.
  std::shared_ptr<SaveTrouble> save_trouble = std::make_shared<SaveTrouble>();
};

// The state at start-up, as setup registers it: "state.json" at state_path and "marks.json" beside
// it read (an unreadable "state.json" is logged and kept aside at its first save; a bad
// "marks.json" is kept aside at once, named in the log, and its good marks saved anew; either
// file's trouble leaves the other alone), the temporaries of saves that earlier runs did not finish removed, and
// a writer thread for the saves (when it cannot start, saves are written where they are asked,
// and that is logged).
[[nodiscard]] Shared shared_at_start(const std::filesystem::path& state_path);

// The managed Shared, locked until the hold ends. Lock order: this before the HUD state.
[[nodiscard]] shell::Locked<Shared> lock_shared(const shell::AppHandle& app);

// A new session token (none: signed out). Only a change from signed out to signed in asks for an
// upload.
void set_session(Shared& shared, std::optional<std::string> token);

// Asks for an upload at the sync loop's next tick.
void request_sync(Shared& shared);

// Removes every custom folder equal to the text (byte for byte); when adding, appends it at the
// end and asks for an upload. Does not save.
void edit_custom_folders(Shared& shared, const std::string& folder, bool add);

// The folder edit behind add_folder and remove_folder: edits and asks for a save of "state.json"
// under one hold of the lock, in both cases (the file is written outside it, see save_state).
// `saved` runs without the lock once the edit is on disk or its save has failed (and was logged),
// with that outcome: on the writer's thread, or before the call returns when there is no writer.
void set_custom_folder(const shell::AppHandle& app, const std::string& folder, bool add, SaveDone saved = {});

}  // namespace selvanite::sync
