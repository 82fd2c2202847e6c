#include "shell/z85.h"

#include <array>

namespace shell {
namespace {

constexpr std::string_view alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

constexpr std::array<int, 256> make_values() {
  std::array<int, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  }
  return values;
}
constexpr std::array<int, 256> values = make_values();

}  // namespace

selvanite::Result<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) {
    return selvanite::fail("Z85 needs a multiple of four bytes, got " + std::to_string(bytes.size()));
  }
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t group = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    std::array<char, 5> chars{};
    for (int k = 4; k >= 0; --k) {
      chars[static_cast<std::size_t>(k)] = alphabet[group % 85];
      group /= 85;
    }
    text.append(chars.data(), chars.size());
  }
  return text;
}

selvanite::Result<std::string> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) {
    return selvanite::fail("Z85 text needs a multiple of five characters, got " + std::to_string(text.size()));
  }
  std::string bytes;
  bytes.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::uint64_t group = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      const int value = values[static_cast<unsigned char>(text[i + k])];
      if (value < 0) return selvanite::fail("not a Z85 character at " + std::to_string(i + k));
      group = group * 85 + static_cast<std::uint64_t>(value);
    }
    if (group > 0xFFFFFFFFu) return selvanite::fail("Z85 group out of range at " + std::to_string(i));
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<char>((group >> shift) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace shell
