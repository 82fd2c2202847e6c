#pragma once
// Text from the system and from files: UTF-8 checks, lossy conversion and Unicode case and
// character classes (GLib's tables behind this one module).
#include <cstddef>
#include <string>
#include <string_view>

namespace selvanite::text {

// Whether the bytes are valid UTF-8 from the first to the last (a NUL is U+0000, valid text).
[[nodiscard]] bool is_utf8(std::string_view bytes);

// The bytes as UTF-8, each maximal invalid subpart replaced by one U+FFFD (a NUL stays).
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);

// How many bytes from the front form valid UTF-8 (U+0000 counts as a character); the whole size
// when all of them do. Fast over ASCII, so long texts can be checked where they lie.
[[nodiscard]] std::size_t valid_utf8_prefix(std::string_view bytes);

// Appends the bytes as UTF-8: valid characters as they are (U+0000 included), each maximal
// invalid subpart (a lone byte, or a character cut short) as one U+FFFD.
void append_lossy_utf8(std::string& out, std::string_view bytes);

// Appends little-endian UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD and an
// odd last byte is ignored.
void append_utf16le_as_utf8(std::string& out, std::string_view bytes);

// Full Unicode lower-case mapping of valid UTF-8 text (invalid input is made lossy first).
[[nodiscard]] std::string lower(std::string_view utf8);

// Unicode Alphabetic, or a numeric general category (Nd, Nl, No).
[[nodiscard]] bool is_alphanumeric(char32_t c);

// A text as a quoted literal for log lines: between double quotes, with \" \\ \t \r \n \0 for
// those characters, and \u{hex} for characters that do not print (controls, format characters,
// separators other than the blank, unassigned and private code points) and for a combining mark
// at the very start. Invalid UTF-8 is made lossy first.
[[nodiscard]] std::string literal(std::string_view utf8);

// Appends a text for one line of a log: its control characters (C0, DEL and, encoded in UTF-8,
// C1) as \n, \r, \t or \u00XX, and the line and paragraph separators as \u2028 and \u2029, so
// that no text from outside can end the line or forge the next one. Every other byte, invalid
// UTF-8 included, is appended as it is.
void append_one_line(std::string& out, std::string_view text);

}  // namespace selvanite::text
