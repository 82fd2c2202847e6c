#include "base/json_cursor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/text.h"

namespace selvanite {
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
std::string quoted_text(std::string_view s) {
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

// Where the run of bytes from `from` that a string holds as they are ends: at a quote, a backslash,
// a control byte or the end. `high` collects the bits of the run's bytes, so that bit 7 tells
// whether UTF-8 needs checking. Eight bytes at a time while they are plain ASCII: most of a
// document is the text of its strings.
std::size_t plain_run_end(std::string_view text, std::size_t from, unsigned& high) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  auto has_zero_byte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  std::size_t i = from;
  for (;;) {
    while (text.size() - i >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, 8);
      const std::uint64_t special = has_zero_byte(word ^ (ones * '"')) | has_zero_byte(word ^ (ones * '\\')) |
                                    ((word - ones * 0x20) & ~word & highs) | (word & highs);
      if (special != 0) break;
      i += 8;
    }
    // Something in the next eight bytes is not plain ASCII.
    const std::size_t stop = std::min(text.size(), i + 8);
    for (; i < stop; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == '"' || c == '\\' || c < 0x20) return i;
      high |= c;
    }
    if (i == text.size()) return i;
  }
}

// For a number in JSON form that is out of a double's range: whether it is tiny rather than huge,
// judged by the power of ten of its first significant digit (its mantissa may be long, its
// exponent larger than any integer type).
bool below_one(std::string_view spelled) {
  std::size_t i = spelled.front() == '-' ? 1 : 0;
  long long order = 0;  // the value is 0.d... times ten to this power
  bool significant = false;
  for (; i < spelled.size() && is_digit(spelled[i]); ++i) {
    significant = significant || spelled[i] != '0';
    if (significant) ++order;
  }
  if (i < spelled.size() && spelled[i] == '.') {
    for (++i; i < spelled.size() && is_digit(spelled[i]); ++i) {
      significant = significant || spelled[i] != '0';
      if (!significant) --order;
    }
  }
  if (i < spelled.size()) {  // the exponent
    ++i;
    const bool negative = spelled[i] == '-';
    if (spelled[i] == '-' || spelled[i] == '+') ++i;
    long long exponent = 0;
    for (; i < spelled.size(); ++i) exponent = std::min(exponent * 10 + (spelled[i] - '0'), 1'000'000'000'000LL);
    order += negative ? -exponent : exponent;
  }
  return order <= 0;
}

JsonScalar number_scalar(const JsonNumber& number) {
  JsonScalar scalar;
  scalar.kind = JsonScalar::Kind::number;
  scalar.number = number;
  return scalar;
}

}  // namespace

std::string describe(const JsonScalar& value) {
  switch (value.kind) {
    case JsonScalar::Kind::text: return "string " + quoted_text(value.text);
    case JsonScalar::Kind::boolean: return std::string("boolean `") + (value.boolean ? "true" : "false") + "`";
    case JsonScalar::Kind::null: return "null";
    case JsonScalar::Kind::number: break;
  }
  const JsonNumber& n = value.number;
  switch (n.kind) {
    case JsonNumber::Kind::unsigned_integer: return "integer `" + std::to_string(n.u) + "`";
    case JsonNumber::Kind::signed_integer: return "integer `" + std::to_string(n.i) + "`";
    case JsonNumber::Kind::floating: break;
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

Error JsonCursor::invalid_type(const JsonScalar& found, std::string_view expected) const {
  return error("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

Error JsonCursor::mismatch(std::string_view expected) {
  auto found = scalar(expected);
  if (!found) return found.error();
  return invalid_type(*found, expected);
}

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
  std::string out;
  if (auto r = scan_string(&out); !r) return std::unexpected(r.error());
  return out;
}

// At the opening quote: reads the string to its closing quote, decoding it into out unless out
// is null (a skipped string is checked all the same).
Result<void> JsonCursor::scan_string(std::string* out) {
  ++m_index;  // the opening quote
  const std::size_t size = m_text.size();
  bool utf8 = true;
  for (;;) {
    // A run of bytes taken as they are.
    const std::size_t run = m_index;
    unsigned high = 0;
    m_index = plain_run_end(m_text, m_index, high);
    if (m_index > run) {
      const std::string_view bytes = m_text.substr(run, m_index - run);
      // Escapes give whole characters, so the text is UTF-8 exactly when each raw run is.
      if ((high & 0x80) != 0 && utf8) utf8 = text::is_utf8(bytes);
      if (out) out->append(bytes);
    }
    if (m_index >= size) return std::unexpected(error("EOF while parsing a string"));
    const char c = m_text[m_index++];
    if (c == '"') break;
    if (c != '\\') {
      return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    if (m_index >= size) return std::unexpected(error("EOF while parsing a string"));
    char32_t code = 0;
    switch (m_text[m_index++]) {
      case '"': code = '"'; break;
      case '\\': code = '\\'; break;
      case '/': code = '/'; break;
      case 'b': code = '\b'; break;
      case 'f': code = '\f'; break;
      case 'n': code = '\n'; break;
      case 'r': code = '\r'; break;
      case 't': code = '\t'; break;
      case 'u': {
        auto unit = hex_escape();
        if (!unit) return std::unexpected(unit.error());
        code = *unit;
        if (code >= 0xDC00 && code <= 0xDFFF) {
          return std::unexpected(error("lone leading surrogate in hex escape"));
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (m_index + 1 >= size || m_text[m_index] != '\\' || m_text[m_index + 1] != 'u') {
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
        break;
      }
      default: return std::unexpected(error("invalid escape"));
    }
    if (out) append_utf8(*out, code);
  }
  if (!utf8) return std::unexpected(error("invalid unicode code point"));
  return {};
}

std::size_t JsonCursor::skip_digits() {
  std::size_t count = 0;
  while (m_index < m_text.size() && is_digit(m_text[m_index])) {
    ++m_index;
    ++count;
  }
  return count;
}

Result<JsonNumber> JsonCursor::number() {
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

  JsonNumber number;
  if (!is_float) {
    std::uint64_t magnitude = 0;
    const std::string_view body = negative ? spelled.substr(1) : spelled;
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), magnitude);
    if (ec == std::errc() && ptr == body.data() + body.size()) {
      if (!negative) {
        number.kind = JsonNumber::Kind::unsigned_integer;
        number.u = magnitude;
        return number;
      }
      // -0 and magnitudes beyond the signed range read as floats.
      if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
        number.kind = JsonNumber::Kind::signed_integer;
        number.i = magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                         : -static_cast<std::int64_t>(magnitude);
        return number;
      }
    }
  }
  number.kind = JsonNumber::Kind::floating;
  const auto [ptr, ec] = std::from_chars(spelled.data(), spelled.data() + spelled.size(), number.f);
  if (ec == std::errc::result_out_of_range) {
    if (!below_one(spelled)) return std::unexpected(error("number out of range"));
    number.f = negative ? -0.0 : 0.0;  // too small for a double: it reads as zero
  } else if (ec != std::errc() || ptr != spelled.data() + spelled.size() || !std::isfinite(number.f)) {
    return std::unexpected(error("number out of range"));
  }
  return number;
}

Result<JsonScalar> JsonCursor::scalar(std::string_view expected) {
  const auto c = peek_ws();
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  JsonScalar scalar;
  switch (*c) {
    case '"': {
      auto s = string();
      if (!s) return std::unexpected(s.error());
      scalar.kind = JsonScalar::Kind::text;
      scalar.text = std::move(*s);
      return scalar;
    }
    case 't':
    case 'f': {
      ++m_index;
      const bool value = *c == 't';
      if (auto r = literal(value ? "rue" : "alse"); !r) return std::unexpected(r.error());
      scalar.kind = JsonScalar::Kind::boolean;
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
        return number_scalar(*n);
      }
      return std::unexpected(peek_error("expected value"));
  }
}

Result<std::string> JsonCursor::text() {
  if (peek_ws() == '"') return string();
  return std::unexpected(mismatch("a string"));
}

Result<std::uint64_t> JsonCursor::u64() {
  const auto c = peek_ws();
  if (!c || (*c != '-' && !is_digit(*c))) return std::unexpected(mismatch("u64"));
  auto n = number();
  if (!n) return std::unexpected(n.error());
  switch (n->kind) {
    case JsonNumber::Kind::unsigned_integer: return n->u;
    case JsonNumber::Kind::signed_integer:
      return std::unexpected(error("invalid value: " + describe(number_scalar(*n)) + ", expected u64"));
    case JsonNumber::Kind::floating: break;
  }
  return std::unexpected(invalid_type(number_scalar(*n), "u64"));
}

// At the first byte of a value that is neither an array nor an object.
Result<void> JsonCursor::skip_scalar(char first) {
  switch (first) {
    case '"': return scan_string(nullptr);
    case 't': ++m_index; return literal("rue");
    case 'f': ++m_index; return literal("alse");
    case 'n': ++m_index; return literal("ull");
    default:
      if (first == '-' || is_digit(first)) {
        if (auto n = number(); !n) return std::unexpected(n.error());
        return {};
      }
      return std::unexpected(peek_error("expected value"));
  }
}

Result<void> JsonCursor::skip_value() {
  std::vector<bool> in_object;  // the arrays and objects open in this value, innermost last
  bool first = false;
  for (;;) {
    // A value begins here.
    const auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c == '[' || *c == '{') {
      if (auto r = enter(); !r) return r;
      ++m_index;
      in_object.push_back(*c == '{');
      first = true;
    } else if (auto r = skip_scalar(*c); !r) {
      return r;
    }
    // Close what ends here, up to where the next value begins.
    for (;;) {
      if (in_object.empty()) return {};
      if (in_object.back()) {
        auto more = next_name(first);
        if (!more) return std::unexpected(more.error());
        if (*more) {
          if (auto r = scan_string(nullptr); !r) return r;
          if (auto r = colon(); !r) return r;
          break;
        }
        if (auto r = end_map(); !r) return r;
      } else {
        auto more = next_element(first);
        if (!more) return std::unexpected(more.error());
        if (*more) break;
        if (auto r = end_seq(); !r) return r;
      }
      leave();
      in_object.pop_back();
      first = false;
    }
  }
}

// Inside an array or object closed by `close`: past the comma, whether another item follows (the
// cursor then stands on it).
Result<bool> JsonCursor::next_item(bool& first, char close) {
  auto c = peek_ws();
  if (!c) return std::unexpected(peek_error(close == ']' ? "EOF while parsing a list" : "EOF while parsing an object"));
  if (*c == close) return false;
  if (*c == ',' && !first) {
    ++m_index;
    c = peek_ws();
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(peek_error(std::string("expected `,` or `") + close + "`"));
  }
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  if (*c == close) return std::unexpected(peek_error("trailing comma"));
  return true;
}

Result<bool> JsonCursor::next_element(bool& first) { return next_item(first, ']'); }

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

// Inside an object: whether another member follows, the cursor then standing on its name's quote.
Result<bool> JsonCursor::next_name(bool& first) {
  auto more = next_item(first, '}');
  if (more && *more && m_text[m_index] != '"') return std::unexpected(peek_error("key must be a string"));
  return more;
}

Result<std::optional<std::string>> JsonCursor::next_key(bool& first) {
  auto more = next_name(first);
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::optional<std::string>();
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

}  // namespace selvanite
