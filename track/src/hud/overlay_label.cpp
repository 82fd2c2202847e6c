#include "hud/overlay_label.h"

#include <cstdint>

namespace selvanite::hud {

std::string overlay_label(std::string_view file_label) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : file_label) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string label(overlay_label_prefix);
  for (int shift = 60; shift >= 0; shift -= 4) label.push_back(digits[(hash >> shift) & 0xF]);
  return label;
}

}  // namespace selvanite::hud
