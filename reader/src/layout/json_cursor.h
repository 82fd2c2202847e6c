#pragma once
// A cursor over one JSON text for strict, typed reading: the caller drives it value by value and
// it reports every error with the line and column where reading stopped. Positions count bytes;
// "error" names the last byte read, "peek_error" the next one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace selvanite::reader {

struct Number {
  enum class Kind { unsigned_integer, signed_integer, floating } kind = Kind::unsigned_integer;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

// One scalar as read: a text, a number, a boolean or null.
struct Scalar {
  enum class Kind { text, number, boolean, null } kind = Kind::null;
  std::string text;
  Number number;
  bool boolean = false;
};

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : m_text(text) {}

  // Skips blanks and gives the next byte, or none at the end.
  [[nodiscard]] std::optional<char> peek_ws();
  void eat() { ++m_index; }

  [[nodiscard]] Error error(std::string_view message) const;
  [[nodiscard]] Error peek_error(std::string_view message) const;

  // A scalar at the cursor; an array or object there is an "invalid type" error against expected.
  [[nodiscard]] Result<Scalar> scalar(std::string_view expected);
  // The rest of a literal whose first byte was eaten ("ull" after 'n').
  [[nodiscard]] Result<void> literal(std::string_view rest);
  // Any well-formed value, skipped.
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

 private:
  [[nodiscard]] Error at(std::size_t index, std::string_view message) const;
  [[nodiscard]] Result<Number> number();
  std::size_t skip_digits();
  [[nodiscard]] Result<char32_t> hex_escape();

  std::string_view m_text;
  std::size_t m_index = 0;
  int m_depth_left = 128;
};

// How a scalar is named in a mismatch: "integer `5`", "floating point `2.5`", "string \"x\"",
// "boolean `true`", "null".
[[nodiscard]] std::string describe(const Scalar& value);

}  // namespace selvanite::reader
