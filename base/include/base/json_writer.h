#pragma once
// Compact JSON written piece by piece, for documents that are large or whose member order and
// number form are fixed: strings with the standard escapes (\" \\ \b \f \n \r \t, any other
// character below U+0020 as \u00XX in lower-case hexadecimal, everything else as UTF-8).
#include <cstdint>
#include <string>
#include <string_view>

namespace selvanite::json_writer {

// A JSON string; bytes that are not valid UTF-8 are written as U+FFFD.
void append_string(std::string& out, std::string_view text);

// A whole number in plain decimal digits, all 64 bits exact.
void append_unsigned(std::string& out, std::uint64_t value);

// The shortest decimal that reads back to the same double, in plain digits unless the magnitude
// is below 1e-7 or from 1e21 on; null when it is not finite.
void append_number(std::string& out, double value);

}  // namespace selvanite::json_writer
