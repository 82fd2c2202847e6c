// Z85 against the ZeroMQ reference vectors.
#include "shell/z85.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

struct Z85Case {
  const char* hex;
  const char* text;
};

constexpr Z85Case z85_cases[] = {
    {"", ""},
    {"864FD26FB559F75B", "HelloWorld"},
    {"8E0BDD697628B91D8F245587EE95C5B04D48963F79259877B49CD9063AEAD3B7", "JTKVSB%%)wK0E.X)V>+}o?pNmC{O&4W4b!Ni{Lh6"},
    {"00000000", "00000"},
    {"FFFFFFFF", "%nSc0"},
    {"000102030405060708090A0B0C0D0E0F", "009c61o!#m2NH?C3>iWS"},  // an invoke key's shape
};

TEST(Z85, ReferenceVectors) {
  for (const auto& c : z85_cases) {
    const auto bytes = from_hex(c.hex);
    const auto text = shell::z85_encode(bytes);
    ASSERT_TRUE(text.has_value()) << c.hex;
    EXPECT_EQ(*text, c.text) << c.hex;
    const auto back = shell::z85_decode(c.text);
    ASSERT_TRUE(back.has_value()) << c.text;
    EXPECT_EQ(std::vector<std::uint8_t>(back->begin(), back->end()), bytes) << c.text;
  }
}

TEST(Z85, SixteenBytesGiveTwentyCharacters) {
  const std::vector<std::uint8_t> key(16, 0xA5);
  const auto text = shell::z85_encode(key);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), 20u);
}

TEST(Z85, RefusesBadLengthsAndCharacters) {
  const std::vector<std::uint8_t> three(3, 1);
  EXPECT_FALSE(shell::z85_encode(three).has_value());
  EXPECT_FALSE(shell::z85_decode("abcd").has_value());
  EXPECT_FALSE(shell::z85_decode("abc~d").has_value());  // "~" is not in the alphabet
  EXPECT_FALSE(shell::z85_decode("#####").has_value());  // above 2^32 - 1
}

}  // namespace
