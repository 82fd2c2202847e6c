#include "desktop/title.h"

#include "base/text.h"

namespace desktop {

std::optional<std::string> title_from(std::string_view bytes, TextEncoding encoding) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (bytes.empty()) {
    return std::nullopt;
  }
  if (encoding == TextEncoding::utf8) {
    return selvanite::text::lossy_utf8(bytes);
  }
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

}  // namespace desktop
