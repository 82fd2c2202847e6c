#include "json_cursor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/text.h"

namespace selvanite::reader {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A text quoted the way the messages show it: quotes, backslashes and control bytes escaped.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          static constexpr char digits[] = "0123456789abcdef";
          const auto v = static_cast<unsigned char>(c);
          out += "\\u{";
          if (v >= 0x10) out.push_back(digits[v >> 4]);
          out.push_back(digits[v & 0xF]);
          out += "}";
        } else {
          out.push_back(c);
        }
    }
  }
  out += "\"";
  return out;
}

// The shortest decimal that reads back as the value, never in exponent form, with ".0" added to
// a whole number.
std::string float_text(double value) {
  char buffer[512];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
  if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe(const Scalar& value) {
  switch (value.kind) {
    case Scalar::Kind::text: return "string " + quoted(value.text);
    case Scalar::Kind::boolean: return std::string("boolean `") + (value.boolean ? "true" : "false") + "`";
    case Scalar::Kind::null: return "null";
    case Scalar::Kind::number: break;
  }
  const Number& n = value.number;
  switch (n.kind) {
    case Number::Kind::unsigned_integer: return "integer `" + std::to_string(n.u) + "`";
    case Number::Kind::signed_integer: return "integer `" + std::to_string(n.i) + "`";
    case Number::Kind::floating: break;
  }
  return "floating point `" + float_text(n.f) + "`";
}

Error JsonCursor::at(std::size_t index, std::string_view message) const {
  index = std::min(index, m_text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (m_text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return Error{std::string(message) + " at line " + std::to_string(line) + " column " +
               std::to_string(index - line_start)};
}

Error JsonCursor::error(std::string_view message) const { return at(m_index, message); }

Error JsonCursor::peek_error(std::string_view message) const { return at(m_index + 1, message); }

std::optional<char> JsonCursor::peek_ws() {
  while (m_index < m_text.size()) {
    const char c = m_text[m_index];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    ++m_index;
  }
  return std::nullopt;
}

Result<void> JsonCursor::enter() {
  if (--m_depth_left == 0) return std::unexpected(peek_error("recursion limit exceeded"));
  return {};
}

Result<void> JsonCursor::literal(std::string_view rest) {
  for (const char expected : rest) {
    if (m_index >= m_text.size()) return std::unexpected(error("EOF while parsing a value"));
    const char c = m_text[m_index++];
    if (c != expected) return std::unexpected(error("expected ident"));
  }
  return {};
}

Result<char32_t> JsonCursor::hex_escape() {
  char32_t value = 0;
  for (int k = 0; k < 4; ++k) {
    if (m_index >= m_text.size()) return std::unexpected(error("EOF while parsing a string"));
    const int digit = hex_value(m_text[m_index++]);
    if (digit < 0) return std::unexpected(error("invalid escape"));
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

Result<std::string> JsonCursor::string() {
  ++m_index;  // the opening quote
  std::string out;
  for (;;) {
    if (m_index >= m_text.size()) return std::unexpected(error("EOF while parsing a string"));
    const char c = m_text[m_index++];
    if (c == '"') break;
    if (static_cast<unsigned char>(c) < 0x20) {
      return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (m_index >= m_text.size()) return std::unexpected(error("EOF while parsing a string"));
    switch (m_text[m_index++]) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        auto unit = hex_escape();
        if (!unit) return std::unexpected(unit.error());
        char32_t code = *unit;
        if (code >= 0xDC00 && code <= 0xDFFF) {
          return std::unexpected(error("lone leading surrogate in hex escape"));
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (m_index + 1 >= m_text.size() || m_text[m_index] != '\\' || m_text[m_index + 1] != 'u') {
            return std::unexpected(error("lone leading surrogate in hex escape"));
          }
          m_index += 2;
          auto low = hex_escape();
          if (!low) return std::unexpected(low.error());
          if (*low < 0xDC00 || *low > 0xDFFF) {
            return std::unexpected(error("lone leading surrogate in hex escape"));
          }
          code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
        }
        append_utf8(out, code);
        break;
      }
      default: return std::unexpected(error("invalid escape"));
    }
  }
  if (!text::is_utf8(out)) return std::unexpected(error("invalid unicode code point"));
  return out;
}

std::size_t JsonCursor::skip_digits() {
  std::size_t count = 0;
  while (m_index < m_text.size() && is_digit(m_text[m_index])) {
    ++m_index;
    ++count;
  }
  return count;
}

Result<Number> JsonCursor::number() {
  const std::size_t start = m_index;
  const bool negative = m_text[m_index] == '-';
  if (negative) ++m_index;
  if (m_index >= m_text.size()) return std::unexpected(error("EOF while parsing a value"));
  const char first = m_text[m_index++];
  if (!is_digit(first)) return std::unexpected(error("invalid number"));
  if (first == '0' && m_index < m_text.size() && is_digit(m_text[m_index])) {
    return std::unexpected(peek_error("invalid number"));
  }
  skip_digits();
  bool is_float = false;
  if (m_index < m_text.size() && m_text[m_index] == '.') {
    ++m_index;
    is_float = true;
    if (skip_digits() == 0) {
      return std::unexpected(peek_error(m_index < m_text.size() ? "invalid number" : "EOF while parsing a value"));
    }
  }
  if (m_index < m_text.size() && (m_text[m_index] == 'e' || m_text[m_index] == 'E')) {
    ++m_index;
    is_float = true;
    if (m_index < m_text.size() && (m_text[m_index] == '+' || m_text[m_index] == '-')) ++m_index;
    if (m_index >= m_text.size() || !is_digit(m_text[m_index])) {
      if (m_index < m_text.size()) ++m_index;
      return std::unexpected(error("invalid number"));
    }
    skip_digits();
  }
  const std::string_view spelled = m_text.substr(start, m_index - start);

  Number number;
  if (!is_float) {
    std::uint64_t magnitude = 0;
    const std::string_view body = negative ? spelled.substr(1) : spelled;
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), magnitude);
    if (ec == std::errc() && ptr == body.data() + body.size()) {
      if (!negative) {
        number.kind = Number::Kind::unsigned_integer;
        number.u = magnitude;
        return number;
      }
      // -0 and magnitudes beyond the signed range read as floats.
      if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
        number.kind = Number::Kind::signed_integer;
        number.i = magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                          : -static_cast<std::int64_t>(magnitude);
        return number;
      }
    }
  }
  number.kind = Number::Kind::floating;
  const auto [ptr, ec] = std::from_chars(spelled.data(), spelled.data() + spelled.size(), number.f);
  if (ec == std::errc::result_out_of_range) {
    // Either too large, or so small that it reads as zero.
    const bool tiny = spelled.find("e-") != std::string_view::npos || spelled.find("E-") != std::string_view::npos;
    if (!tiny) return std::unexpected(error("number out of range"));
    number.f = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || ptr != spelled.data() + spelled.size() || !std::isfinite(number.f)) {
    return std::unexpected(error("number out of range"));
  }
  return number;
}

Result<Scalar> JsonCursor::scalar(std::string_view expected) {
  const auto c = peek_ws();
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  Scalar scalar;
  switch (*c) {
    case '"': {
      auto s = string();
      if (!s) return std::unexpected(s.error());
      scalar.kind = Scalar::Kind::text;
      scalar.text = std::move(*s);
      return scalar;
    }
    case 't':
    case 'f': {
      ++m_index;
      const bool value = *c == 't';
      if (auto r = literal(value ? "rue" : "alse"); !r) return std::unexpected(r.error());
      scalar.kind = Scalar::Kind::boolean;
      scalar.boolean = value;
      return scalar;
    }
    case 'n':
      ++m_index;
      if (auto r = literal("ull"); !r) return std::unexpected(r.error());
      return scalar;
    case '[': return std::unexpected(error("invalid type: sequence, expected " + std::string(expected)));
    case '{': return std::unexpected(error("invalid type: map, expected " + std::string(expected)));
    default:
      if (*c == '-' || is_digit(*c)) {
        auto n = number();
        if (!n) return std::unexpected(n.error());
        scalar.kind = Scalar::Kind::number;
        scalar.number = *n;
        return scalar;
      }
      return std::unexpected(peek_error("expected value"));
  }
}

Result<void> JsonCursor::skip_value() {
  const auto c = peek_ws();
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  if (*c == '[') {
    if (auto r = enter(); !r) return r;
    ++m_index;
    bool first = true;
    for (;;) {
      auto more = next_element(first);
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      if (auto r = skip_value(); !r) return r;
    }
    if (auto r = end_seq(); !r) return r;
    leave();
    return {};
  }
  if (*c == '{') {
    if (auto r = enter(); !r) return r;
    ++m_index;
    bool first = true;
    for (;;) {
      auto key = next_key(first);
      if (!key) return std::unexpected(key.error());
      if (!*key) break;
      if (auto r = colon(); !r) return r;
      if (auto r = skip_value(); !r) return r;
    }
    if (auto r = end_map(); !r) return r;
    leave();
    return {};
  }
  auto s = scalar("any value");
  if (!s) return std::unexpected(s.error());
  return {};
}

Result<bool> JsonCursor::next_element(bool& first) {
  auto c = peek_ws();
  if (!c) return std::unexpected(peek_error("EOF while parsing a list"));
  if (*c == ']') return false;
  if (*c == ',' && !first) {
    ++m_index;
    c = peek_ws();
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(peek_error("expected `,` or `]`"));
  }
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  if (*c == ']') return std::unexpected(peek_error("trailing comma"));
  return true;
}

Result<void> JsonCursor::end_seq() {
  const auto c = peek_ws();
  if (!c) return std::unexpected(peek_error("EOF while parsing a list"));
  if (*c == ']') {
    ++m_index;
    return {};
  }
  if (*c == ',') {
    ++m_index;
    const auto after = peek_ws();
    return std::unexpected(peek_error(after == ']' ? "trailing comma" : "trailing characters"));
  }
  return std::unexpected(peek_error("trailing characters"));
}

Result<std::optional<std::string>> JsonCursor::next_key(bool& first) {
  auto c = peek_ws();
  if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
  if (*c == '}') return std::optional<std::string>();
  if (*c == ',' && !first) {
    ++m_index;
    c = peek_ws();
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(peek_error("expected `,` or `}`"));
  }
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  if (*c == '}') return std::unexpected(peek_error("trailing comma"));
  if (*c != '"') return std::unexpected(peek_error("key must be a string"));
  auto key = string();
  if (!key) return std::unexpected(key.error());
  return std::optional<std::string>(std::move(*key));
}

Result<void> JsonCursor::colon() {
  const auto c = peek_ws();
  if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
  if (*c != ':') return std::unexpected(peek_error("expected `:`"));
  ++m_index;
  return {};
}

Result<void> JsonCursor::end_map() {
  const auto c = peek_ws();
  if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
  if (*c == '}') {
    ++m_index;
    return {};
  }
  return std::unexpected(peek_error(*c == ',' ? "trailing comma" : "trailing characters"));
}

Result<void> JsonCursor::end() {
  if (peek_ws()) return std::unexpected(peek_error("trailing characters"));
  return {};
}

}  // namespace selvanite::reader
