#include <gtest/gtest.h>

#include <string>

#include "base/json_writer.h"
#include "base/text.h"

namespace text = selvanite::text;
namespace json_writer = selvanite::json_writer;
using namespace std::string_literals;

namespace {

const std::string fffd = "\xEF\xBF\xBD";

std::string lossy(std::string_view bytes) {
  std::string out;
  text::append_lossy_utf8(out, bytes);
  return out;
}

std::string from_utf16(std::string_view bytes) {
  std::string out;
  text::append_utf16le_as_utf8(out, bytes);
  return out;
}

}  // namespace

// Each maximal invalid subpart is one U+FFFD, as browsers and the web service's own decoders do.
TEST(LossyUtf8, MaximalSubparts) {
  struct Case {
    std::string bytes;
    std::string text;
    std::size_t valid_prefix;
  };
  const Case cases[] = {
      {"", "", 0},
      {"plain", "plain", 5},
      {"a\0b"s, "a\0b"s, 3},  // NUL is a character
      {"caf\xC3\xA9", "caf\xC3\xA9", 5},
      {"\xE2\x82\xAC \xF0\x9F\x82\xA1", "\xE2\x82\xAC \xF0\x9F\x82\xA1", 8},
      {"\x80", fffd, 0},                                   // lone continuation byte
      {"\x80\x80x", fffd + fffd + "x", 0},                 // each one alone
      {"\xE2\x82x", fffd + "x", 0},                        // a character cut short: one replacement
      {"\xF0\x9F\x82", fffd, 0},                           // cut at the end
      {"a\xC0\x80", "a" + fffd + fffd, 1},                 // overlong lead bytes are never valid
      {"\xE0\x80\x80", fffd + fffd + fffd, 0},             // overlong three-byte form
      {"\xED\xA0\x80", fffd + fffd + fffd, 0},             // an encoded surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, 0},  // beyond U+10FFFF
      {"\xF5x\xFF", fffd + "x" + fffd, 0},
      {std::string(40, 'a') + "\xC3" + std::string(40, 'b'), std::string(40, 'a') + fffd + std::string(40, 'b'), 40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
    EXPECT_EQ(text::valid_utf8_prefix(c.bytes), c.valid_prefix) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf16le, PairsUnpairedSurrogatesAndAnOddByte) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"a\0b\0"s, "ab"},
      {"a\0b"s, "a"},                             // the odd last byte is dropped
      {"\xAC\x20"s, "\xE2\x82\xAC"},              // U+20AC
      {"\x3C\xD8\xA1\xDC"s, "\xF0\x9F\x82\xA1"},  // a pair: U+1F0A1
      {"\x3C\xD8"
       "a\0"s,
       fffd + "a"},                        // high surrogate without its low half
      {"\xA1\xDC\x3C\xD8"s, fffd + fffd},  // low before high
      {"\x3C\xD8\x3C\xD8\xA1\xDC"s, fffd + "\xF0\x9F\x82\xA1"},
      {"\0\0"s, "\0"s},
  };
  for (const auto& c : cases) EXPECT_EQ(from_utf16(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

TEST(JsonWriter, StringsAndNumbers) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case strings[] = {
      {"", R"("")"},
      {"a\"b\\c/", R"("a\"b\\c/")"},
      {"\b\f\n\r\t\x01\x1f\x7f"s, "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
      {"\0"s, R"("\u0000")"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"bad\xFF\"", "\"bad" + fffd + "\\\"\""},
  };
  for (const auto& c : strings) {
    std::string out;
    json_writer::append_string(out, c.text);
    EXPECT_EQ(out, c.json);
  }
  struct Number {
    double value;
    std::string json;
  };
  const Number numbers[] = {
      {1700000000.25, "1700000000.25"},
      {1700000000.0, "1700000000"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {-2.5, "-2.5"},
      {1e300, "1e+300"},
      {1e20, "100000000000000000000"},
      {1e-7, "0.0000001"},
      {1e-8, "1e-08"},
      {0.0, "0"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const auto& n : numbers) {
    std::string out;
    json_writer::append_number(out, n.value);
    EXPECT_EQ(out, n.json);
  }
}
