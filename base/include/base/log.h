#pragma once
// Log lines: one line on standard error, "[selvanite] " and the text; a failure adds
// " | Error: " and the error's text. Each line is written with one call so lines of
// different threads never interleave.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace selvanite {

void log_line(std::string_view text);
void log_error(std::string_view text, const Error& error);
void log_error(std::string_view text, std::string_view error_text);

// A value from outside (a page's argument, a text a service sent) as a log line or an error text
// echoes it: as it is up to echo_limit bytes; a longer one as its first echo_kept bytes (never
// cutting a UTF-8 sequence), then "… (N bytes)" with its whole length. A page cannot fill the log.
inline constexpr std::size_t echo_limit = 256;
inline constexpr std::size_t echo_kept = 200;
[[nodiscard]] std::string echoed(std::string_view value);

// Writes all bytes to a file descriptor, retrying after interruptions; false on a write error.
bool write_all(int fd, std::string_view bytes);

// Writes a whole line (a line break is added) to standard error, without the product prefix.
// Control characters in it are escaped (text::append_one_line): whatever text from outside a line
// carries (a file name, a reply, a manifest), it stays one line.
void write_stderr_line(std::string_view line);

// A window handle or key code as logged: "0x" and lower-case hexadecimal.
[[nodiscard]] std::string hex(std::uint64_t value);

}  // namespace selvanite
