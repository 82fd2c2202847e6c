#include "base/log.h"

#include <gtest/gtest.h>

using selvanite::echoed;

TEST(Echoed, CutsLongValuesWithTheirLength) {
  struct Case {
    const char* name;
    std::string value;
    std::string echo;
  };
  const std::string e_acute = "\xC3\xA9";
  const Case cases[] = {
      {"empty", "", ""},
      {"short", "Ctrl+KeyU", "Ctrl+KeyU"},
      {"at the limit", std::string(256, 'a'), std::string(256, 'a')},
      {"one byte over", std::string(257, 'a'), std::string(200, 'a') + "\u2026 (257 bytes)"},
      {"a mebibyte", std::string(1 << 20, 'b'), std::string(200, 'b') + "\u2026 (1048576 bytes)"},
      // The 200th byte would cut a two-byte character in half: the whole character goes.
      {"no half character", std::string(199, 'c') + e_acute + std::string(100, 'c'),
       std::string(199, 'c') + "\u2026 (301 bytes)"},
      {"a character that fits", std::string(198, 'c') + e_acute + std::string(100, 'c'),
       std::string(198, 'c') + e_acute + "\u2026 (300 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(echoed(c.value), c.echo);
  }
}
