#pragma once
// "marks.json": the hand marks that wait for delivery, kept beside "state.json" so that a mark
// outlives a kill or a close of the program and is delivered after the next start. Rewritten
// whole as a kept file (kept_file.h) each time a mark is queued, and after the marks that a pass of
// the delivery delivered or dropped (marks_step.h); read once at start-up by a strict rule.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/shared.h"

namespace selvanite::sync {

inline constexpr std::string_view marks_file_name = "marks.json";
// A larger "marks.json" is not read (a mark takes some hundred bytes).
inline constexpr std::size_t max_marks_file_size = std::size_t{16} << 20;

// The compact form, marks in queue order: {"marks":[{"title":"...","marked_at":1700000000.25}]}.
// marked_at is written so that it reads back to the very same double (the time the service is sent).
[[nodiscard]] std::string marks_json(const std::vector<Mark>& marks);

// Strict: valid UTF-8 JSON, an object whose "marks" (exactly once; other members skipped) is an
// array of objects each with "title" (a text) and "marked_at" (a finite number of seconds, not
// negative), each exactly once, other members skipped; only whitespace after the value. Each mark
// is first tried as a newly queued one is. None when anything is off.
[[nodiscard]] std::optional<std::vector<Mark>> parse_marks(std::string_view bytes);

struct MarksFileRead {
  std::vector<Mark> marks;
  // What stands at the path could not be moved aside at start: it is, before the first save of
  // the marks.
  bool unreadable = false;
  // The marks came from a file moved aside: they are saved anew at once.
  bool save = false;
};

// Reads the file at start-up as read_state_file does "state.json", except with a fault: nothing
// there is no mark; anything else that is not a valid record (it cannot be read, is truncated,
// garbage, empty, of another shape, or holds a bad mark) is moved aside at once to a fresh name
// (keep_aside) and named in one log line: "[selvanite] marks file unreadable: PATH, kept as
// PATH.bad; N marks read from it, M left out | Error: WHY". The marks that read whole and well
// (those before a cut, those beside a bad one) are kept.
[[nodiscard]] MarksFileRead read_marks_file(const std::filesystem::path& path);

// Saves the pending marks as they stand, with the caller holding the Shared lock: after a mark is
// queued, and after marks are delivered or dropped. Written on the writer's thread like "state.json"; nothing when
// marks_path is not set.
void save_marks(Shared& shared);

}  // namespace selvanite::sync
