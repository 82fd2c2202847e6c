#include "base/text.h"

#include <glib.h>

namespace selvanite::text {

// U+0000 is a character like any other here (GLib's own checks take it for the end of a text).
bool is_utf8(std::string_view bytes) { return valid_utf8_prefix(bytes) == bytes.size(); }

std::string lossy_utf8(std::string_view bytes) {
  const std::size_t valid = valid_utf8_prefix(bytes);
  if (valid == bytes.size()) return std::string(bytes);
  std::string result;
  result.reserve(bytes.size() + 16);
  result.append(bytes.substr(0, valid));
  append_lossy_utf8(result, bytes.substr(valid));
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
    case G_UNICODE_OTHER_NUMBER: return true;
    default: return false;
  }
}

namespace {

bool prints(gunichar c) {
  if (c == ' ') return true;
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
    case G_UNICODE_SPACE_SEPARATOR: return false;
    default: return true;
  }
}

bool combining(gunichar c) {
  const GUnicodeType type = g_unichar_type(c);
  return type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_ENCLOSING_MARK;
}

}  // namespace

std::string literal(std::string_view utf8) {
  const std::string valid = lossy_utf8(utf8);
  std::string out = "\"";
  const char* const end = valid.data() + valid.size();
  for (const char* p = valid.data(); p < end; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    switch (c) {
      case '\0': out += "\\0"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (prints(c) && !(p == valid.data() && combining(c))) {
          out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
        } else {
          char code[16];
          g_snprintf(code, sizeof code, "\\u{%x}", c);
          out += code;
        }
    }
  }
  return out + "\"";
}

void append_one_line(std::string& out, std::string_view text) {
  constexpr std::string_view digits = "0123456789abcdef";
  const auto escape = [&](unsigned char c) {
    switch (c) {
      case '\n': out += "\\n"; return;
      case '\r': out += "\\r"; return;
      case '\t': out += "\\t"; return;
      default:
        out += "\\u00";
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xf]);
    }
  };
  const auto byte = [&](std::size_t at) -> unsigned char {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
  };
  std::size_t plain = 0;  // start of the bytes not yet appended
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool c1 = c == 0xc2 && (byte(i + 1) & 0xe0) == 0x80;
    // U+2028 and U+2029: line and paragraph separators, which some readers break lines at.
    const bool separator = c == 0xe2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xa8 || byte(i + 2) == 0xa9);
    if (c >= 0x20 && c != 0x7f && !c1 && !separator) continue;
    out.append(text.substr(plain, i - plain));
    if (c1) {
      escape(static_cast<unsigned char>(text[++i]));
    } else if (separator) {
      out += byte(i + 2) == 0xa8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      escape(c);
    }
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

}  // namespace selvanite::text
