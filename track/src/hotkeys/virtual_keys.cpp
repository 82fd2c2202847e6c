#include "hotkeys/virtual_keys.h"

#include <array>
#include <charconv>

namespace selvanite::hotkeys {
namespace {

struct Named {
  std::string_view code;
  std::uint32_t vk;
};

constexpr std::array<Named, 12> named_keys{{
    {"Space", 0x20},
    {"Pause", 0x13},
    {"PageUp", 0x21},
    {"PageDown", 0x22},
    {"End", 0x23},
    {"Home", 0x24},
    {"ArrowLeft", 0x25},
    {"ArrowUp", 0x26},
    {"ArrowRight", 0x27},
    {"ArrowDown", 0x28},
    {"Insert", 0x2D},
    {"Delete", 0x2E},
}};

// The number after a prefix, written with digits only; none otherwise.
std::optional<unsigned> number_after(std::string_view code, std::string_view prefix) {
  if (!code.starts_with(prefix) || code.size() == prefix.size()) return std::nullopt;
  const std::string_view digits = code.substr(prefix.size());
  if (digits.front() == '0' && digits.size() > 1) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> hook_virtual_key(std::string_view code) {
  if (const auto f = number_after(code, "F"); f && *f >= 1 && *f <= 24) return 0x6F + *f;
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<std::uint32_t>(code[3]);
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return 0x30 + static_cast<std::uint32_t>(code[5] - '0');
  }
  if (code.size() == 7 && code.starts_with("Numpad") && code[6] >= '0' && code[6] <= '9') {
    return 0x60 + static_cast<std::uint32_t>(code[6] - '0');
  }
  for (const auto& key : named_keys) {
    if (key.code == code) return key.vk;
  }
  return std::nullopt;
}

}  // namespace selvanite::hotkeys
