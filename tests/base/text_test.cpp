#include "base/text.h"

#include <gtest/gtest.h>

using namespace selvanite;

TEST(Text, NulIsValidTextAndKeptAsItIs) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"\0"s, true, "\0"s},
      {"a\0b\0\0c"s, true, "a\0b\0\0c"s},
      {"M\xC3\xBCller\0\xE2\x82\xAC"s, true, "M\xC3\xBCller\0\xE2\x82\xAC"s},
      {"\xFF", false, "\xEF\xBF\xBD"},
      {"\0\xFF\0"s, false, "\0\xEF\xBF\xBD\0"s},
      {"\xC3\0\xA9"s, false, "\xEF\xBF\xBD\0\xEF\xBF\xBD"s},            // a sequence cut by a NUL
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a lone surrogate
      {"ok\0\xE2\x82"s, false, "ok\0\xEF\xBF\xBD"s},                    // a character cut short: one U+FFFD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(text::is_utf8(c.bytes), c.valid);
    EXPECT_EQ(text::lossy_utf8(c.bytes), c.lossy);
  }
}

namespace selvanite::text {
namespace {

TEST(Literal, EscapesWhatDoesNotPrintAsALiteral) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"Paris - NL 0.05/0.10", "\"Paris - NL 0.05/0.10\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\t\r\n", "\"\\t\\r\\n\""},
      {"\x1b\x7f", "\"\\u{1b}\\u{7f}\""},
      {"\u00e9t\u00e9 \u2605", "\"\u00e9t\u00e9 \u2605\""},
      {"a\u00a0b\u200bc\u2028", "\"a\\u{a0}b\\u{200b}c\\u{2028}\""},
      {"\u0301e\u0301", "\"\\u{301}e\u0301\""},  // a mark is escaped only where nothing carries it
      {"bad \xff", "\"bad \ufffd\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(literal(in), out) << in;
}

}  // namespace
}  // namespace selvanite::text

// A log line's text: controls escaped, everything else (UTF-8 or not) as it is.
TEST(OneLine, EscapesControlCharactersOnly) {
  struct Case {
    std::string text;
    std::string line;
  };
  const std::vector<Case> cases{
      {"plain text", "plain text"},
      {"", ""},
      {"0.1.4\nforged 1 line", "0.1.4\\nforged 1 line"},
      {"a\r\tb", "a\\r\\tb"},
      {std::string("nul\0end", 7), "nul\\u0000end"},
      {"\x1b[31mred\x7f", "\\u001b[31mred\\u007f"},
      {"next\u0085line \u009f", "next\\u0085line \\u009f"},
      {"a\u2028b\u2029c", "a\\u2028b\\u2029c"},
      {"cut \xe2\x80", "cut \xe2\x80"},
      {"caf\u00e9 \u2014 \u00a0 \u2027\u202a", "caf\u00e9 \u2014 \u00a0 \u2027\u202a"},
      {"back\\slash", "back\\slash"},
      {"bad \xff\xc2", "bad \xff\xc2"},
  };
  for (const auto& c : cases) {
    std::string out = "> ";
    selvanite::text::append_one_line(out, c.text);
    EXPECT_EQ(out, "> " + c.line) << selvanite::text::literal(c.text);
  }
}
