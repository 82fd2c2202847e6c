#pragma once
// "state.json": the custom folders and the files already uploaded, kept between runs. Read once at
// start-up by a strict rule (anything off gives the empty record); written whole by save_state.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/shared.h"

namespace selvanite::sync {

struct Saved {
  std::vector<std::string> custom;
  SentFiles sent;
};

struct StateFileRead {
  Saved saved;  // empty unless the file held a valid record
  // The file holds bytes that are not a valid record (malformed, truncated, a byte-order mark,
  // not UTF-8): they are kept aside before the first save replaces them.
  bool unreadable = false;
};

// Strict: valid UTF-8 without a byte-order mark; RFC 8259 JSON, every number (skipped ones too)
// within a double's range; either {"custom":[...],"sent":{...}} (each member exactly once, any
// order, other members skipped) or [custom, sent]; each sent value exactly two unsigned 64-bit
// integers without sign, fraction or exponent; a path listed twice keeps its later value; only
// whitespace after the value. None when anything is off.
[[nodiscard]] std::optional<Saved> parse_saved(std::string_view bytes);

// Reads the file; a missing or unopenable file gives the empty record.
[[nodiscard]] StateFileRead read_state_file(const std::filesystem::path& path);

// The compact form: {"custom":[...],"sent":{"path":[size,mtime],...}}.
[[nodiscard]] std::string saved_json(const std::vector<std::string>& custom, const SentFiles& sent);

// Where an unreadable "state.json" is kept: "state.json.bad" beside it.
[[nodiscard]] std::filesystem::path kept_aside_path(const std::filesystem::path& state_path);

// Writes "state.json" from custom and sent, with the caller holding the lock: creates the folder,
// writes a temporary file (mode 0600) beside it, flushes it to disk and renames it over the old
// file, so a crash or a full disk never leaves a half-written state. Failures are logged
// ("[selvanite] state not saved to PATH | Error: ...") and never reach the caller.
void save_state(Shared& shared);

}  // namespace selvanite::sync
