#pragma once
// "state.json": the custom folders and the files already uploaded, kept between runs. Read once at
// start-up by a strict rule (anything off gives the empty record); written whole, through a
// temporary file renamed over the old one, by save_state.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sync/shared.h"

namespace selvanite::sync {

struct Saved {
  std::vector<std::string> custom;
  SentFiles sent;
};

// A larger "state.json" is not read.
inline constexpr std::size_t max_state_file_size = std::size_t{512} << 20;

struct StateFileRead {
  Saved saved;  // empty unless the file held a valid record
  // Something stands at the path that is not a valid record (it cannot be opened or read, is no
  // regular file, is too large, or is malformed): it is moved aside before the first save.
  bool unreadable = false;
};

// Strict: valid UTF-8 without a byte-order mark; RFC 8259 JSON, every number (skipped ones too)
// within a double's range; either {"custom":[...],"sent":{...}} (each member exactly once, any
// order, other members skipped) or [custom, sent]; each sent value exactly two unsigned 64-bit
// integers without sign, fraction or exponent; a path listed twice keeps its later value; only
// whitespace after the value. None when anything is off.
[[nodiscard]] std::optional<Saved> parse_saved(std::string_view bytes);

// Reads the file without blocking and without following it into anything but a regular file.
// Only nothing at the path is simply the empty record; a file that cannot be read (refused, an
// I/O error, a pipe, a device, a folder, over max_state_file_size) is logged ("[selvanite] state
// file unreadable: PATH | Error: WHY") and unreadable, as is a malformed one (not logged).
[[nodiscard]] StateFileRead read_state_file(const std::filesystem::path& path);

// Removes what earlier runs left of their saves when they were killed mid-write: the files beside
// path named like path followed by "." and six letters or digits (the temporaries of save_state),
// when they are regular files of this user. Call before anything saves. Logs what it removed.
void remove_stale_temporaries(const std::filesystem::path& path);

// The compact form: {"custom":[...],"sent":{"path":[size,mtime],...}}.
[[nodiscard]] std::string saved_json(const std::vector<std::string>& custom, const SentFiles& sent);

// Moves what stands at path (a file, a link, a folder) to a fresh name beside it:
// "state.json.bad", else "state.json.bad.1", "state.json.bad.2", ... Nothing there is replaced or
// written through, and no read right on the file is needed. The new path; none when nothing
// stood at path.
[[nodiscard]] Result<std::optional<std::filesystem::path>> keep_aside(const std::filesystem::path& path);

// What one save writes.
struct StateSnapshot {
  std::filesystem::path path;
  std::vector<std::string> custom;
  SentFiles sent;  // shares the sync state's table until either changes
  // What stands at the path is moved aside (keep_aside) before it is replaced.
  bool keep_aside = false;
};

// Writes the snapshot now: moves the old file aside first when asked (and clears keep_aside once
// that is done; when it fails nothing is written), creates the folder, writes a temporary file
// (mode 0600) beside the target, flushes it to disk and renames it over the target, so a crash, a
// kill or a full disk never leaves a half-written state. Failures are logged ("[selvanite] state
// not saved to PATH | Error: ...").
void write_state(StateSnapshot& snapshot);

// The one way to save, with the caller holding the Shared lock: after add_folder and
// remove_folder, and for the sync loop after each accepted upload that recorded files in `sent`.
// Takes a snapshot of custom and sent (sent in constant time, whatever its size) and, when
// shared.writer is set (setup sets it), hands it to that writer and returns at once: the JSON text
// is built and written on the writer's thread, outside the lock and off the event loop. Without a
// writer it writes at once. Failures are logged and never reach the caller.
void save_state(Shared& shared);

}  // namespace selvanite::sync
