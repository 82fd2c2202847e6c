#pragma once
// Text from the system and from files: UTF-8 checks, lossy conversion and Unicode case and
// character classes (GLib's tables behind this one module).
#include <string>
#include <string_view>

namespace selvanite::text {

// Whether the bytes are valid UTF-8 from the first to the last.
[[nodiscard]] bool is_utf8(std::string_view bytes);

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD.
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);

// Full Unicode lower-case mapping of valid UTF-8 text (invalid input is made lossy first).
[[nodiscard]] std::string lower(std::string_view utf8);

// Unicode Alphabetic, or a numeric general category (Nd, Nl, No).
[[nodiscard]] bool is_alphanumeric(char32_t c);

}  // namespace selvanite::text
