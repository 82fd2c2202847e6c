#pragma once
// A cursor over one JSON text (RFC 8259, nothing more) for strict, typed reading: the caller
// drives it value by value and it reports every error with the line and column where reading
// stopped. Positions count bytes; "error" names the last byte read, "peek_error" the next one.
// Texts are checked as UTF-8 string by string, so a document need not be checked beforehand.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace selvanite {

struct JsonNumber {
  enum class Kind { unsigned_integer, signed_integer, floating } kind = Kind::unsigned_integer;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

// One scalar as read: a text, a number, a boolean or null.
struct JsonScalar {
  enum class Kind { text, number, boolean, null } kind = Kind::null;
  std::string text;
  JsonNumber number;
  bool boolean = false;
};

class JsonCursor {
 public:
  // Reading stops with "recursion limit exceeded" where arrays and objects nest depth_limit deep.
  static constexpr int default_depth_limit = 128;
  static constexpr int no_depth_limit = std::numeric_limits<int>::max();

  explicit JsonCursor(std::string_view text, int depth_limit = default_depth_limit)
      : m_text(text), m_depth_left(depth_limit) {}

  // Skips blanks and gives the next byte, or none at the end.
  [[nodiscard]] std::optional<char> peek_ws();
  void eat() { ++m_index; }

  [[nodiscard]] Error error(std::string_view message) const;
  [[nodiscard]] Error peek_error(std::string_view message) const;
  // "invalid type: <found described>, expected <expected>" at the cursor, after the scalar.
  [[nodiscard]] Error invalid_type(const JsonScalar& found, std::string_view expected) const;
  // The value at the cursor as not what was expected: a scalar is read to be named, an array or
  // object is named as "sequence" or "map".
  [[nodiscard]] Error mismatch(std::string_view expected);

  // A scalar at the cursor; an array or object there is an "invalid type" error against expected.
  [[nodiscard]] Result<JsonScalar> scalar(std::string_view expected);
  // A text value ("a string"); a whole number from 0 to 2^64-1 without fraction or exponent ("u64",
  // a negative integer being an "invalid value").
  [[nodiscard]] Result<std::string> text();
  [[nodiscard]] Result<std::uint64_t> u64();
  // The rest of a literal whose first byte was eaten ("ull" after 'n').
  [[nodiscard]] Result<void> literal(std::string_view rest);
  // Any well-formed value, skipped without recursion and checked as reading it would be (a number
  // beyond a double's range is an error here too).
  [[nodiscard]] Result<void> skip_value();

  // Nesting: enter before eating '[' or '{', leave after its end.
  [[nodiscard]] Result<void> enter();
  void leave() { ++m_depth_left; }

  // Inside an array: whether another element follows (the cursor then stands on it).
  [[nodiscard]] Result<bool> next_element(bool& first);
  [[nodiscard]] Result<void> end_seq();
  // Inside an object: the next member's name, none at the closing brace.
  [[nodiscard]] Result<std::optional<std::string>> next_key(bool& first);
  [[nodiscard]] Result<void> colon();
  [[nodiscard]] Result<void> end_map();
  // After the document: only blanks may follow.
  [[nodiscard]] Result<void> end();

  [[nodiscard]] Result<std::string> string();  // at the opening quote

  // An array at the cursor, read_element() called with the cursor on each element; any other
  // value is a mismatch against expected.
  template <class F>
  [[nodiscard]] Result<void> elements(std::string_view expected, F&& read_element);
  // An object at the cursor, read_member(std::string&& name) called with the cursor on each
  // member's value; any other value is a mismatch against expected.
  template <class F>
  [[nodiscard]] Result<void> members(std::string_view expected, F&& read_member);

 private:
  [[nodiscard]] Error at(std::size_t index, std::string_view message) const;
  [[nodiscard]] Result<bool> next_item(bool& first, char close);
  [[nodiscard]] Result<bool> next_name(bool& first);
  [[nodiscard]] Result<void> scan_string(std::string* out);
  [[nodiscard]] Result<JsonNumber> number();
  [[nodiscard]] Result<void> skip_scalar(char first);
  std::size_t skip_digits();
  [[nodiscard]] Result<char32_t> hex_escape();

  std::string_view m_text;
  std::size_t m_index = 0;
  int m_depth_left;
};

// How a scalar is named in a mismatch: "integer `5`", "floating point `2.5`", "string \"x\"",
// "boolean `true`", "null".
[[nodiscard]] std::string describe(const JsonScalar& value);

template <class F>
Result<void> JsonCursor::elements(std::string_view expected, F&& read_element) {
  if (peek_ws() != '[') return std::unexpected(mismatch(expected));
  if (auto r = enter(); !r) return r;
  eat();
  bool first = true;
  for (;;) {
    auto more = next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    if (Result<void> r = read_element(); !r) return r;
  }
  if (auto r = end_seq(); !r) return r;
  leave();
  return {};
}

template <class F>
Result<void> JsonCursor::members(std::string_view expected, F&& read_member) {
  if (peek_ws() != '{') return std::unexpected(mismatch(expected));
  if (auto r = enter(); !r) return r;
  eat();
  bool first = true;
  for (;;) {
    auto name = next_key(first);
    if (!name) return std::unexpected(name.error());
    if (!*name) break;
    if (auto r = colon(); !r) return r;
    if (Result<void> r = read_member(std::move(**name)); !r) return r;
  }
  if (auto r = end_map(); !r) return r;
  leave();
  return {};
}

}  // namespace selvanite
