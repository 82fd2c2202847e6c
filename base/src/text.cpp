#include "base/text.h"

#include <glib.h>

namespace selvanite::text {

bool is_utf8(std::string_view bytes) {
  return g_utf8_validate_len(bytes.data(), static_cast<gsize>(bytes.size()), nullptr);
}

std::string lossy_utf8(std::string_view bytes) {
  if (is_utf8(bytes)) return std::string(bytes);
  gchar* fixed = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string result(fixed);
  g_free(fixed);
  return result;
}

std::string lower(std::string_view utf8) {
  const std::string valid = lossy_utf8(utf8);
  gchar* down = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
  std::string result(down);
  g_free(down);
  return result;
}

bool is_alphanumeric(char32_t c) {
  const auto ch = static_cast<gunichar>(c);
  if (g_unichar_isalpha(ch)) return true;
  switch (g_unichar_type(ch)) {
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

}  // namespace selvanite::text
