#include "tiles/title_words.h"

#include <algorithm>

#include "base/text.h"

namespace selvanite::tiles {
namespace {

// The next character of valid UTF-8 text and its length in bytes.
std::pair<char32_t, std::size_t> next_char(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  const std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  char32_t c = b0 & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length && i < s.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return {c, length};
}

}  // namespace

std::string title_words(std::string_view input) {
  const std::string valid = text::lossy_utf8(input);
  std::string_view rest = valid;
  std::string joined;
  bool gap = false;  // a blank is owed before the next word
  while (!rest.empty()) {
    const auto [c, length] = next_char(rest);
    if (text::is_alphanumeric(c)) {
      if (gap && !joined.empty()) joined.push_back(' ');
      gap = false;
      joined.append(rest.substr(0, length));
    } else {
      gap = true;
    }
    rest.remove_prefix(std::min(length, rest.size()));
  }
  return " " + text::lower(joined) + " ";
}

std::optional<bool> is_played(std::string_view title, const std::optional<std::vector<std::string>>& names) {
  if (!names) return std::nullopt;
  const std::string words = title_words(title);
  for (const auto& name : *names) {
    if (words.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace selvanite::tiles
