#include "shell/url.h"

#include <glib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/text.h"

namespace shell {
namespace {

using selvanite::fail;
using selvanite::Result;

constexpr int eof = -1;

// ---- Character classes and percent-encoding --------------------------------------------------

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control: return false;
    case EncodeSet::Fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery: return in_set(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path: return in_set(c, EncodeSet::Query) || c == '?' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
      return in_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return true;
}

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  static constexpr std::string_view digits = "0123456789ABCDEF";
  if (in_set(c, set)) {
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 0xF];
  } else {
    out += static_cast<char>(c);
  }
}

std::string encode_all(std::string_view text, EncodeSet set) {
  std::string out;
  for (const char c : text) append_encoded(out, static_cast<unsigned char>(c), set);
  return out;
}

bool is_forbidden_host(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

bool is_forbidden_domain(unsigned char c) { return is_forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F; }

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// ---- Punycode (RFC 3492) --------------------------------------------------------------------

constexpr std::uint32_t pc_base = 36, pc_tmin = 1, pc_tmax = 26, pc_skew = 38, pc_damp = 700;
constexpr std::uint32_t pc_initial_bias = 72, pc_initial_n = 128;

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / pc_damp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((pc_base - pc_tmin) * pc_tmax) / 2) {
    delta /= pc_base - pc_tmin;
    k += pc_base;
  }
  return k + (pc_base - pc_tmin + 1) * delta / (delta + pc_skew);
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return pc_tmin;
  if (k >= bias + pc_tmax) return pc_tmax;
  return k - bias;
}

char pc_digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

Result<std::string> punycode_encode(const std::u32string& input) {
  std::string out;
  for (const char32_t c : input) {
    if (c < 0x80) out += static_cast<char>(c);
  }
  const auto basic = static_cast<std::uint32_t>(out.size());
  std::uint32_t handled = basic;
  if (basic > 0) out += '-';
  std::uint32_t n = pc_initial_n, bias = pc_initial_bias;
  std::uint64_t delta = 0;
  while (handled < input.size()) {
    std::uint32_t m = 0x10FFFF + 1;
    for (const char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    delta += std::uint64_t{m - n} * (handled + 1);
    if (delta > 0xFFFFFFFFu) return fail("host label too long");
    n = m;
    for (const char32_t c : input) {
      if (c < n && ++delta > 0xFFFFFFFFu) return fail("host label too long");
      if (c == n) {
        auto q = static_cast<std::uint32_t>(delta);
        for (std::uint32_t k = pc_base;; k += pc_base) {
          const std::uint32_t t = threshold(k, bias);
          if (q < t) break;
          out += pc_digit(t + (q - t) % (pc_base - t));
          q = (q - t) / (pc_base - t);
        }
        out += pc_digit(q);
        bias = adapt(static_cast<std::uint32_t>(delta), handled + 1, handled == basic);
        delta = 0;
        ++handled;
      }
    }
    ++delta;
    ++n;
  }
  return out;
}

Result<std::u32string> punycode_decode(std::string_view input) {
  std::u32string out;
  const std::size_t dash = input.rfind('-');
  std::size_t in = 0;
  if (dash != std::string_view::npos) {
    for (std::size_t i = 0; i < dash; ++i) {
      if (static_cast<unsigned char>(input[i]) >= 0x80) return fail("invalid Punycode");
      out += static_cast<char32_t>(input[i]);
    }
    in = dash + 1;
  }
  std::uint32_t n = pc_initial_n, bias = pc_initial_bias;
  std::uint64_t i = 0;
  while (in < input.size()) {
    const std::uint64_t old_i = i;
    std::uint64_t w = 1;
    for (std::uint32_t k = pc_base;; k += pc_base) {
      if (in >= input.size()) return fail("invalid Punycode");
      const char c = input[in++];
      std::uint32_t digit = 0;
      if (c >= 'a' && c <= 'z') digit = static_cast<std::uint32_t>(c - 'a');
      else if (c >= 'A' && c <= 'Z') digit = static_cast<std::uint32_t>(c - 'A');
      else if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0' + 26);
      else return fail("invalid Punycode");
      i += digit * w;
      if (i > 0xFFFFFFFFu) return fail("invalid Punycode");
      const std::uint32_t t = threshold(k, bias);
      if (digit < t) break;
      w *= pc_base - t;
      if (w > 0xFFFFFFFFu) return fail("invalid Punycode");
    }
    const auto points = static_cast<std::uint32_t>(out.size() + 1);
    bias = adapt(static_cast<std::uint32_t>(i - old_i), points, old_i == 0);
    if (n + i / points > 0x10FFFF) return fail("invalid Punycode");
    n += static_cast<std::uint32_t>(i / points);
    i %= points;
    if (n < 0x80 || (n >= 0xD800 && n <= 0xDFFF)) return fail("invalid Punycode");
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

// ---- Hosts ----------------------------------------------------------------------------------

std::u32string to_code_points(std::string_view utf8) {
  std::u32string out;
  const char* p = utf8.data();
  const char* end = utf8.data() + utf8.size();
  while (p < end) {
    out += static_cast<char32_t>(g_utf8_get_char(p));
    p = g_utf8_next_char(p);
  }
  return out;
}

std::string to_utf8(char32_t c) {
  std::array<char, 6> buffer{};
  const gint length = g_unichar_to_utf8(static_cast<gunichar>(c), buffer.data());
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

bool is_ignored_in_domain(char32_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x200B || c == 0x2060 || c == 0xFEFF || (c >= 0x180B && c <= 0x180D) ||
         (c >= 0xFE00 && c <= 0xFE0F);
}

// Full case folding, except for the characters that UTS #46 keeps (ß, final sigma).
std::string fold_case(char32_t c) {
  if (c == 0x00DF || c == 0x03C2) return to_utf8(c);
  if (c == 0x03F2 || c == 0x03F9) return to_utf8(0x03C3);  // lunate sigma
  const std::string utf8 = to_utf8(c);
  gchar* folded = g_utf8_casefold(utf8.data(), static_cast<gssize>(utf8.size()));
  std::string out(folded);
  g_free(folded);
  return out;
}

// The mapping step of UTS #46 for the common cases: case folding, compatibility composition,
// ignorable code points dropped, ideographic full stops as dots.
Result<std::u32string> map_domain(std::string_view utf8) {
  std::string folded;
  for (const char32_t c : to_code_points(utf8)) {
    if (c == 0x200C || c == 0x200D) return fail("joiner in host");
    if (c == 0x04C0) return fail("disallowed code point in host");
    if (is_ignored_in_domain(c)) continue;
    folded += fold_case(c);
  }
  gchar* composed = g_utf8_normalize(folded.data(), static_cast<gssize>(folded.size()), G_NORMALIZE_NFKC);
  if (composed == nullptr) return fail("host is not valid text");
  std::string refolded;
  for (const char32_t c : to_code_points(composed)) refolded += fold_case(c);
  g_free(composed);
  gchar* normal = g_utf8_normalize(refolded.data(), static_cast<gssize>(refolded.size()), G_NORMALIZE_NFC);
  if (normal == nullptr) return fail("host is not valid text");
  std::u32string mapped;
  for (const char32_t c : to_code_points(normal)) mapped += c == 0x3002 ? U'.' : c;
  g_free(normal);
  return mapped;
}

bool all_ascii(std::u32string_view text) {
  for (const char32_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool starts_with_mark(std::u32string_view label) {
  if (label.empty()) return false;
  switch (g_unichar_type(static_cast<gunichar>(label.front()))) {
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_NON_SPACING_MARK: return true;
    default: return false;
  }
}

// A decoded label is valid when it holds only assigned code points that may
// stand in a host name, and is already in its mapped form.
bool is_valid_label(const std::u32string& label) {
  if (label.empty() || starts_with_mark(label)) return false;
  std::string utf8;
  for (const char32_t c : label) {
    const auto ch = static_cast<gunichar>(c);
    if (!g_unichar_isdefined(ch) || g_unichar_iscntrl(ch) || g_unichar_isspace(ch)) return false;
    switch (g_unichar_type(ch)) {
      case G_UNICODE_FORMAT:
      case G_UNICODE_PRIVATE_USE:
      case G_UNICODE_SURROGATE:
      case G_UNICODE_UNASSIGNED: return false;
      default: break;
    }
    if (c < 0x80 && (is_forbidden_domain(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'Z'))) {
      return false;
    }
    utf8 += to_utf8(c);
  }
  auto mapped = map_domain(utf8);
  return mapped && *mapped == label;
}

bool starts_with_ace(std::string_view label) {
  return label.size() >= 4 && lower_ascii(label[0]) == 'x' && lower_ascii(label[1]) == 'n' && label[2] == '-' &&
         label[3] == '-';
}

Result<std::string> domain_to_ascii(std::string_view domain) {
  bool ascii = true;
  for (const char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::string result;
  if (ascii) {
    for (const char c : domain) result += lower_ascii(c);
  } else {
    auto mapped = map_domain(domain);
    if (!mapped) return fail("invalid host");
    bool first = true;
    std::u32string label;
    auto flush = [&]() -> Result<void> {
      if (!first) result += '.';
      first = false;
      if (label.size() >= 4 && label[0] == U'x' && label[1] == U'n' && label[2] == U'-' && label[3] == U'-' &&
          !all_ascii(label)) {
        return fail("invalid Punycode label");
      }
      if (all_ascii(label)) {
        for (const char32_t c : label) result += static_cast<char>(c);
      } else if (starts_with_mark(label)) {
        return fail("host label begins with a combining mark");
      } else {
        auto encoded = punycode_encode(label);
        if (!encoded) return std::unexpected(encoded.error());
        result += "xn--" + *encoded;
      }
      label.clear();
      return {};
    };
    for (const char32_t c : *mapped) {
      if (c == U'.') {
        if (auto done = flush(); !done) return fail("invalid host");
      } else {
        label += c;
      }
    }
    if (auto done = flush(); !done) return fail("invalid host");
  }
  // Labels in ASCII-compatible form must decode to a label that the mapping leaves as it is.
  for (const std::string_view label : split(result, '.')) {
    if (!starts_with_ace(label)) continue;
    auto decoded = punycode_decode(label.substr(4));
    if (!decoded || !is_valid_label(*decoded)) return fail("invalid Punycode label");
  }
  if (result.empty()) return fail("empty host");
  for (const char c : result) {
    if (is_forbidden_domain(static_cast<unsigned char>(c))) return fail("forbidden code point in host");
  }
  return result;
}

// An IPv4 number: decimal, "0x" hexadecimal or "0" octal. Values past 32 bits saturate.
std::optional<std::uint64_t> ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (radix == 16 && is_hex(c)) digit = static_cast<unsigned>(hex_value(c));
    else if (is_digit(c) && static_cast<unsigned>(c - '0') < radix) digit = static_cast<unsigned>(c - '0');
    else return std::nullopt;
    value = value * radix + digit;
    if (value > 0xFFFFFFFFFFull) value = 0xFFFFFFFFFFull;
  }
  return value;
}

bool ends_in_number(std::string_view domain) {
  auto parts = split(domain, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  bool digits = !last.empty();
  for (const char c : last) digits = digits && is_digit(c);
  return digits || ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view domain) {
  auto parts = split(domain, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail("IPv4 address with too many parts");
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    auto number = ipv4_number(part);
    if (!number) return fail("invalid IPv4 address");
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return fail("IPv4 address part out of range");
  }
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return fail("IPv4 address out of range");
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

Result<std::string> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : eof; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail("invalid IPv6 address");
    p += 2;
    compress = ++piece;
  }
  while (at(p) != eof) {
    if (piece == 8) return fail("invalid IPv6 address");
    if (at(p) == ':') {
      if (compress) return fail("invalid IPv6 address");
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return fail("invalid IPv6 address");
      p -= length;
      if (piece > 6) return fail("invalid IPv6 address");
      int seen = 0;
      while (at(p) != eof) {
        std::optional<unsigned> part;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4) ++p;
          else return fail("invalid IPv6 address");
        }
        if (!is_digit(at(p))) return fail("invalid IPv6 address");
        while (is_digit(at(p))) {
          const auto digit = static_cast<unsigned>(at(p) - '0');
          if (!part) part = digit;
          else if (*part == 0) return fail("invalid IPv6 address");
          else part = *part * 10 + digit;
          if (*part > 255) return fail("invalid IPv6 address");
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *part);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return fail("invalid IPv6 address");
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (at(p) == eof) return fail("invalid IPv6 address");
    } else if (at(p) != eof) {
      return fail("invalid IPv6 address");
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail("invalid IPv6 address");
  }

  // The first longest run of two or more zero pieces is written "::".
  std::optional<std::size_t> zeros_at;
  std::size_t zeros_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > zeros_length) {
      zeros_at = i;
      zeros_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (zeros_at && i == *zeros_at) {
      out += i == 0 ? "::" : ":";
      i += zeros_length - 1;
      continue;
    }
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(address[i]));
    out += buffer;
    if (i != 7) out += ':';
  }
  return out + "]";
}

Result<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']') return fail("unclosed IPv6 address");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) {
    for (const char c : input) {
      if (is_forbidden_host(static_cast<unsigned char>(c))) return fail("forbidden code point in host");
    }
    return encode_all(input, EncodeSet::C0Control);
  }
  const std::string domain = percent_decode(input);
  if (!selvanite::text::is_utf8(domain)) return fail("host is not valid UTF-8");
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

// ---- Paths ----------------------------------------------------------------------------------

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

bool is_double_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  if (s.size() == 4)
    return (s[0] == '.' && (s.substr(1) == "%2e" || s.substr(1) == "%2E")) ||
           ((s.substr(0, 3) == "%2e" || s.substr(0, 3) == "%2E") && s[3] == '.');
  if (s.size() == 6) {
    const auto dot = [](std::string_view t) { return t == "%2e" || t == "%2E"; };
    return dot(s.substr(0, 3)) && dot(s.substr(3));
  }
  return false;
}

bool is_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|'); }

bool is_normalized_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_drive_letter(url.path[0])) return;
  if (!url.path.empty()) url.path.pop_back();
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// Invalid UTF-8 becomes U+FFFD as in a page's strings; NUL stays NUL (GLib's check refuses it).
std::string valid_utf8(std::string_view raw) {
  std::string out;
  for (const std::string_view part : split(raw, '\0')) {
    if (!out.empty() || part.data() != raw.data()) out += '\0';
    out += selvanite::text::lossy_utf8(part);
  }
  return out;
}

std::string prepare_input(std::string_view raw) {
  const std::string text = valid_utf8(raw);
  std::size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  std::string out;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') out += text[i];
  }
  return out;
}

enum class State {
  SchemeStart,
  Scheme,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  PathOrAuthority,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::string Url::pathname() const {
  if (opaque_path) return path.empty() ? std::string() : path.front();
  std::string out;
  for (const auto& segment : path) out += "/" + segment;
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path.front().empty()) {
    out += "/.";
  }
  out += pathname();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

Result<Url> parse_url(std::string_view raw) {
  const std::string input = prepare_input(raw);
  const std::size_t size = input.size();
  auto at = [&](std::size_t i) -> int { return i < size ? static_cast<unsigned char>(input[i]) : eof; };
  auto remaining_starts = [&](std::size_t pointer, std::string_view prefix) {
    return pointer + 1 <= size && std::string_view(input).substr(pointer + 1).starts_with(prefix);
  };

  Url url;
  State state = State::SchemeStart;
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  bool special = false;

  for (std::size_t pointer = 0;; ++pointer) {
    const int c = at(pointer);
    switch (state) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          buffer += lower_ascii(static_cast<char>(c));
          state = State::Scheme;
        } else {
          return fail("not an absolute URL");
        }
        break;

      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += lower_ascii(static_cast<char>(c));
        } else if (c == ':') {
          url.scheme = std::move(buffer);
          buffer.clear();
          special = is_special_scheme(url.scheme);
          if (url.scheme == "file") {
            state = State::File;
          } else if (special) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining_starts(pointer, "/")) {
            state = State::PathOrAuthority;
            ++pointer;
          } else {
            url.opaque_path = true;
            url.path.assign(1, std::string());
            state = State::OpaquePath;
          }
        } else {
          return fail("not an absolute URL");
        }
        break;

      case State::SpecialAuthoritySlashes:
        if (c == '/' && remaining_starts(pointer, "/")) {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++pointer;
        } else {
          state = State::SpecialAuthorityIgnoreSlashes;
          --pointer;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --pointer;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --pointer;
        }
        break;

      case State::Authority:
        if (c == '@') {
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (const char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password : url.username, static_cast<unsigned char>(b),
                           EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return fail("missing host");
          pointer -= buffer.size() + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::Host:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return fail("missing host");
          auto host = parse_host(buffer, special);
          if (!host) return std::unexpected(host.error());
          url.host = std::move(*host);
          buffer.clear();
          state = State::Port;
        } else if (c == eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          --pointer;
          if (special && buffer.empty()) return fail("missing host");
          auto host = parse_host(buffer, special);
          if (!host) return std::unexpected(host.error());
          url.host = std::move(*host);
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;

      case State::Port:
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (c == eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (const char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              if (port > 65535) return fail("port out of range");
            }
            if (default_port(url.scheme) == port) url.port.reset();
            else url.port = static_cast<std::uint16_t>(port);
            buffer.clear();
          }
          state = State::PathStart;
          --pointer;
        } else {
          return fail("invalid port");
        }
        break;

      case State::File:
        url.scheme = "file";
        url.host = std::string();
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else {
          state = State::Path;
          --pointer;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          state = State::Path;
          --pointer;
        }
        break;

      case State::FileHost:
        if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer;
          if (is_drive_letter(buffer)) {
            state = State::Path;  // the drive letter stays in the buffer as the first segment
          } else if (buffer.empty()) {
            url.host = std::string();
            state = State::PathStart;
          } else {
            auto host = parse_host(buffer, true);
            if (!host) return std::unexpected(host.error());
            url.host = *host == "localhost" ? std::string() : std::move(*host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::PathStart:
        if (special) {
          state = State::Path;
          if (c != '/' && c != '\\') --pointer;
        } else if (c == '?') {
          url.query = std::string();
          state = State::Query;
        } else if (c == '#') {
          url.fragment = std::string();
          state = State::Fragment;
        } else if (c != eof) {
          state = State::Path;
          if (c != '/') --pointer;
        }
        break;

      case State::Path:
        if (c == eof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special && c == '\\');
          if (is_double_dot(buffer)) {
            // Browsers (and Node) leave an already empty non-special path empty.
            const bool was_empty = url.path.empty();
            shorten_path(url);
            if (!slash && (special || !was_empty)) url.path.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url.path.emplace_back();
          } else if (!is_single_dot(buffer)) {
            if (url.scheme == "file" && url.path.empty() && is_drive_letter(buffer)) buffer[1] = ':';
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          }
        } else {
          append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
        }
        break;

      case State::OpaquePath:
        if (c == '?') {
          url.query = std::string();
          state = State::Query;
        } else if (c == '#') {
          url.fragment = std::string();
          state = State::Fragment;
        } else if (c != eof) {
          append_encoded(url.path.front(), static_cast<unsigned char>(c), EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#' || c == eof) {
          *url.query += encode_all(buffer, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
          buffer.clear();
          if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::Fragment:
        if (c != eof) append_encoded(*url.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
        break;
    }
    // A state that stepped back re-reads the end in its next state; stop once the end stays read.
    if (pointer == size) break;
  }
  return url;
}

}  // namespace shell
