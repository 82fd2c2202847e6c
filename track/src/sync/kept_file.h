#pragma once
// The files the program keeps for itself in the application data folder ("state.json",
// "marks.json"): each is written whole, durably (a temporary file beside it, flushed, renamed over
// it, the folder flushed), never half, and through a symbolic link that stands at its path; what a run found unreadable
// at the path is moved aside to a fresh name before the first save replaces it; what killed runs left of their saves is
// removed at start.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace selvanite::sync {

// Runs once a save is on disk or has failed (and was logged), with that outcome.
using SaveDone = std::move_only_function<void(const Result<void>& outcome)>;

// What one save of a kept file writes.
struct FileSave {
  std::string what;  // names the file in log lines: "state", "marks"
  std::filesystem::path path;
  // What stands at the path is moved aside (keep_aside) before it is replaced.
  bool keep_aside = false;
  // The whole content, built where the save is written (on the writer's thread, outside any lock).
  std::function<std::string()> text;
};

// Writes the save now: moves the old file aside first when asked (and clears keep_aside once that
// is done; when it fails nothing is written), creates the folder, writes a temporary file (mode
// 0600) beside the target (the file a link at the path leads to), flushes it to disk, renames it
// over the target and flushes the folder, so a crash, a kill or a full disk never leaves a
// half-written file. Failures are logged ("[selvanite] WHAT not saved to PATH | Error: ...") and
// returned. The text function is let go before the write, with whatever it held.
Result<void> write_save(FileSave& save);

// Moves what stands at path (a file, a link, a folder) to a fresh name beside it: path + ".bad",
// else ".bad.1", ".bad.2", ... Nothing there is replaced or written through, and no read right on
// the file is needed. The new path; none when nothing stood at path.
[[nodiscard]] Result<std::optional<std::filesystem::path>> keep_aside(const std::filesystem::path& path);

// Removes what earlier runs left of their saves when they were killed mid-write: the files beside
// path (or beside the file a link at path leads to) named like it followed by "." and six letters
// or digits (the temporaries of write_save), when they are regular files of this user. Call before
// anything saves. Logs what it removed.
void remove_stale_temporaries(const std::filesystem::path& path);

}  // namespace selvanite::sync
