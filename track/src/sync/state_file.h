#pragma once
// "state.json": the custom folders and the files already uploaded, kept between runs. Read once at
// start-up by a strict rule (anything off gives the empty record); written whole as a kept file
// (kept_file.h) by save_state.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sync/kept_file.h"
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

// The compact form: {"custom":[...],"sent":{"path":[size,mtime],...}}.
[[nodiscard]] std::string saved_json(const std::vector<std::string>& custom, const SentFiles& sent);

// The one way to save, with the caller holding the Shared lock: after add_folder and
// remove_folder, and for the sync loop after each accepted upload that recorded files in `sent`.
// Takes a snapshot of custom and sent (sent in constant time, whatever its size) and, when
// shared.writer is set (setup sets it), hands it to that writer and returns at once: the JSON text
// is built and written on the writer's thread, outside the lock and off the event loop. Without a
// writer it writes at once. Failures are logged and noted in shared.save_trouble, which the status
// shows until a later save succeeds. `done`, when given, runs once this state is on disk or its
// save has failed, with that outcome (on the writer's thread, without the lock; without a writer,
// before the call returns).
void save_state(Shared& shared, SaveDone done = {});

}  // namespace selvanite::sync
