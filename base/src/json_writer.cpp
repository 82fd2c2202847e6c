#include "base/json_writer.h"

#include <charconv>
#include <cmath>
#include <iterator>

#include "base/text.h"

namespace selvanite::json_writer {
namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c)) continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        out.append("\\u00");
        out.push_back(hex_digits[c >> 4]);
        out.push_back(hex_digits[c & 0xf]);
    }
  }
  out.append(text.substr(run));
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  // One pass without branches first: printable ASCII without quote or backslash, as most paths
  // and labels are, is copied as it is.
  unsigned special = 0;
  unsigned high = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    special |= static_cast<unsigned>(needs_escape(c));
    high |= c & 0x80u;
  }
  out.push_back('"');
  if (special == 0 && high == 0) {
    out.append(text);
  } else if (high == 0 || text::valid_utf8_prefix(text) == text.size()) {
    append_escaped(out, text);
  } else {
    std::string valid;
    valid.reserve(text.size() + 16);
    text::append_lossy_utf8(valid, text);
    append_escaped(out, valid);
  }
  out.push_back('"');
}

void append_unsigned(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  out.append(digits, end);
}

void append_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  // Plain digits where a reader expects them (a time in seconds), an exponent only for very large
  // or very small magnitudes, as JavaScript writes numbers.
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-7 && magnitude < 1e21);
  char digits[64];
  const auto end = plain ? std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::fixed).ptr
                         : std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  out.append(digits, end);
}

}  // namespace selvanite::json_writer
