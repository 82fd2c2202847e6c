#include "desktop/title.h"

#include <gtest/gtest.h>

#include <string>

namespace desktop {
namespace {

using namespace std::string_literals;

TEST(TitleFrom, TextUpToTheFirstNulWithBadBytesReplaced) {
  const struct {
    std::string bytes;
    TextEncoding encoding;
    std::optional<std::string> title;
  } cases[] = {
      {"", TextEncoding::utf8, std::nullopt},
      {"\0PokerStars"s, TextEncoding::utf8, std::nullopt},
      {"Table 1\0junk"s, TextEncoding::utf8, "Table 1"},
      {"Caf\xc3\xa9 - NL", TextEncoding::utf8, "Caf\xc3\xa9 - NL"},
      {"a\xff"
       "b",
       TextEncoding::utf8,
       "a\xef\xbf\xbd"
       "b"},
      {"Caf\xe9", TextEncoding::latin1, "Caf\xc3\xa9"},
      {"\xff\x80", TextEncoding::latin1, "\xc3\xbf\xc2\x80"},
      {"plain", TextEncoding::latin1, "plain"},
      {"\0"s, TextEncoding::latin1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(title_from(c.bytes, c.encoding), c.title) << c.bytes;
  }
}

}  // namespace
}  // namespace desktop
