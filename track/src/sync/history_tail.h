#pragma once
// The recent text of a hand-history file, for the web service to find a marked hand or the
// players at a table in it. Only the end of the file is read, so a file that grew for a whole
// session costs no more than its tail.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace selvanite::sync {

// What a hand mark sends of each file.
inline constexpr std::size_t mark_tail_bytes = 2'097'152;

// The file's last n bytes (n at least 512) as UTF-8 text; none when it cannot be read (missing,
// no access, a read error, not a regular file). A file that begins with FF FE is UTF-16LE: its
// text after the mark, decoded (an odd last byte dropped, an unpaired surrogate as U+FFFD), keeps
// its last n bytes from the first character boundary on. Any other file: its last n bytes read
// as UTF-8, each invalid sequence (a character cut at the front included) as U+FFFD. An iPoker
// file (a "<session" within its first 512 bytes) longer than n keeps its session header (the
// text before the first "<game gamecode") in front of the first game that begins in the tail,
// when that first game starts within the first n bytes and before the tail; otherwise the tail
// alone. A file that is being written is read up to the size it had when it was opened. Any
// thread may call it; it holds no lock.
[[nodiscard]] std::optional<std::string> read_history_tail(const std::filesystem::path& file, std::size_t n);

}  // namespace selvanite::sync
