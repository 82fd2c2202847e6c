#include "sync/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <system_error>

#include "base/log.h"
#include "base/text.h"

namespace selvanite::sync {
namespace {

// A strict reader of the two shapes of "state.json" over bytes already checked as UTF-8: RFC 8259
// tokens and whitespace only, every skipped member validated as well, duplicates seen. Built for
// this one record so that a file of 100,000 entries reads at disk speed.
class SavedReader {
 public:
  explicit SavedReader(std::string_view bytes) : m_p(bytes.data()), m_end(bytes.data() + bytes.size()) {}

  std::optional<Saved> read() {
    Saved saved;
    whitespace();
    if (at('{')) {
      if (!object_form(saved)) return std::nullopt;
    } else if (at('[')) {
      if (!array_form(saved)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    whitespace();
    if (m_p != m_end) return std::nullopt;
    return saved;
  }

 private:
  bool at(char c) const { return m_p != m_end && *m_p == c; }

  bool take(char c) {
    whitespace();
    if (!at(c)) return false;
    ++m_p;
    return true;
  }

  void whitespace() {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
  }

  bool object_form(Saved& saved) {
    ++m_p;  // {
    bool seen_custom = false;
    bool seen_sent = false;
    std::string key;
    do {
      whitespace();
      if (!string(key) || !take(':')) return false;
      whitespace();
      if (key == "custom") {
        if (seen_custom || !custom_list(saved.custom)) return false;
        seen_custom = true;
      } else if (key == "sent") {
        if (seen_sent || !sent_map(saved.sent)) return false;
        seen_sent = true;
      } else if (!skip_value()) {
        return false;
      }
    } while (take(','));
    return take('}') && seen_custom && seen_sent;
  }

  bool array_form(Saved& saved) {
    ++m_p;  // [
    whitespace();
    if (!custom_list(saved.custom) || !take(',')) return false;
    whitespace();
    return sent_map(saved.sent) && take(']');
  }

  bool custom_list(std::vector<std::string>& custom) {
    if (!at('[')) return false;
    ++m_p;
    if (take(']')) return true;
    do {
      whitespace();
      if (!string(custom.emplace_back())) return false;
    } while (take(','));
    return take(']');
  }

  bool sent_map(SentFiles& sent) {
    if (!at('{')) return false;
    ++m_p;
    if (take('}')) return true;
    do {
      whitespace();
      std::string path;
      FileStamp stamp;
      if (!string(path) || !take(':') || !take('[')) return false;
      whitespace();
      if (!whole_number(stamp.size) || !take(',')) return false;
      whitespace();
      if (!whole_number(stamp.mtime) || !take(']')) return false;
      sent.insert_or_assign(std::move(path), stamp);
    } while (take(','));
    return take('}');
  }

  // An integer from 0 to 2^64-1 without sign, fraction or exponent (what follows is the caller's).
  bool whole_number(std::uint64_t& value) {
    if (m_p == m_end || *m_p < '0' || *m_p > '9') return false;
    if (*m_p == '0') {
      ++m_p;
      value = 0;
      return !digit_follows() && !fraction_or_exponent_follows();
    }
    value = 0;
    while (m_p != m_end && *m_p >= '0' && *m_p <= '9') {
      const auto digit = static_cast<std::uint64_t>(*m_p - '0');
      if (value > (UINT64_MAX - digit) / 10) return false;
      value = value * 10 + digit;
      ++m_p;
    }
    return !fraction_or_exponent_follows();
  }

  bool digit_follows() const { return m_p != m_end && *m_p >= '0' && *m_p <= '9'; }
  bool fraction_or_exponent_follows() const {
    return m_p != m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E');
  }

  // A JSON string at the current position, its escapes decoded into out (which is replaced).
  bool string(std::string& out) {
    out.clear();
    if (!at('"')) return false;
    ++m_p;
    for (;;) {
      const char* run = m_p;
      while (m_p != m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20) ++m_p;
      out.append(run, m_p);
      if (m_p == m_end || static_cast<unsigned char>(*m_p) < 0x20) return false;
      if (*m_p == '"') {
        ++m_p;
        return true;
      }
      ++m_p;  // backslash
      if (m_p == m_end) return false;
      const char escape = *m_p++;
      switch (escape) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u':
          if (!unicode_escape(out)) return false;
          break;
        default: return false;
      }
    }
  }

  bool hex4(std::uint32_t& unit) {
    if (m_end - m_p < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *m_p++;
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // After "\\u": one code unit, or a surrogate pair written as two escapes; a lone surrogate fails.
  bool unicode_escape(std::string& out) {
    std::uint32_t code = 0;
    if (!hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') return false;
      m_p += 2;
      if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word) {
      return false;
    }
    m_p += word.size();
    return true;
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool number() {
    if (at('-')) ++m_p;
    if (at('0')) {
      ++m_p;
    } else if (digit_follows()) {
      while (digit_follows()) ++m_p;
    } else {
      return false;
    }
    if (at('.')) {
      ++m_p;
      if (!digit_follows()) return false;
      while (digit_follows()) ++m_p;
    }
    if (at('e') || at('E')) {
      ++m_p;
      if (at('+') || at('-')) ++m_p;
      if (!digit_follows()) return false;
      while (digit_follows()) ++m_p;
    }
    return true;
  }

  bool scalar() {
    if (m_p == m_end) return false;
    switch (*m_p) {
      case '"': return string(m_scratch);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  // Any JSON value, checked and dropped; nesting is followed with a stack of closers, not recursion.
  bool skip_value() {
    std::vector<char> closers;
    for (;;) {
      whitespace();  // a value begins
      if (at('{') || at('[')) {
        const char closer = *m_p == '{' ? '}' : ']';
        ++m_p;
        if (take(closer)) {
          if (!after_value(closers)) return false;
        } else {
          closers.push_back(closer);
          if (closer == '}' && !member_name()) return false;
          continue;
        }
      } else if (!scalar() || !after_value(closers)) {
        return false;
      }
      if (closers.empty()) return true;
    }
  }

  // After a value inside skipped containers: closes what ends here and stops before the next value.
  bool after_value(std::vector<char>& closers) {
    while (!closers.empty()) {
      if (take(',')) return closers.back() != '}' || member_name();
      if (!take(closers.back())) return false;
      closers.pop_back();
    }
    return true;
  }

  bool member_name() {
    whitespace();
    return string(m_scratch) && take(':');
  }

  const char* m_p;
  const char* m_end;
  std::string m_scratch;
};

bool starts_with_bom(std::string_view bytes) { return bytes.starts_with("\xEF\xBB\xBF"); }

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        out.append("\\u00");
        out.push_back(hex_digits[c >> 4]);
        out.push_back(hex_digits[c & 0xf]);
    }
  }
  out.append(text.substr(run));
  out.push_back('"');
}

// Text that is not valid UTF-8 is written with U+FFFD in place of each bad sequence.
void append_text(std::string& out, const std::string& text) {
  // One pass without branches; printable ASCII without quote or backslash is copied as it is.
  unsigned special = 0;
  unsigned high = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    special |= static_cast<unsigned>(c < 0x20) | static_cast<unsigned>(c == '"') |
               static_cast<unsigned>(c == '\\');
    high |= c & 0x80u;
  }
  const bool ascii = high == 0;
  if (special == 0 && ascii) {
    out.push_back('"');
    out.append(text);
    out.push_back('"');
  } else if (ascii || text::is_utf8(text)) {
    append_json_string(out, text);
  } else {
    append_json_string(out, text::lossy_utf8(text));
  }
}

void append_number(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  out.append(digits, end);
}

std::string errno_text(int error) { return std::generic_category().message(error); }

// Writes all bytes to a new file beside the target, flushes it and renames it over the target.
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes) {
  std::string temp = target.string() + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return fail(errno_text(errno));
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(errno_text(error));
  };
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(errno_text(error));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(errno_text(error));
  }
  // The rename itself is made durable by flushing the folder.
  const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace

std::optional<Saved> parse_saved(std::string_view bytes) {
  if (starts_with_bom(bytes) || !text::is_utf8(bytes)) return std::nullopt;
  return SavedReader(bytes).read();
}

StateFileRead read_state_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return {};  // a read error (a folder, a failing disk): as if there were no file
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (auto saved = parse_saved(bytes)) return {std::move(*saved), false};
  return {{}, true};
}

std::string saved_json(const std::vector<std::string>& custom, const SentFiles& sent) {
  std::string out;
  std::size_t estimate = 32;
  for (const auto& folder : custom) estimate += folder.size() + 3;
  for (const auto& [path, stamp] : sent) estimate += path.size() + 48;
  out.reserve(estimate);
  out.append("{\"custom\":[");
  for (std::size_t i = 0; i < custom.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_text(out, custom[i]);
  }
  out.append("],\"sent\":{");
  bool first = true;
  for (const auto& [path, stamp] : sent) {
    if (!first) out.push_back(',');
    first = false;
    append_text(out, path);
    out.append(":[");
    append_number(out, stamp.size);
    out.push_back(',');
    append_number(out, stamp.mtime);
    out.push_back(']');
  }
  out.append("}}");
  return out;
}

std::filesystem::path kept_aside_path(const std::filesystem::path& state_path) {
  std::filesystem::path aside = state_path;
  aside += ".bad";
  return aside;
}

void save_state(Shared& shared) {
  const std::filesystem::path& path = shared.state_path;
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  if (shared.keep_unreadable_file) {
    std::error_code error;
    std::filesystem::copy_file(path, kept_aside_path(path),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error && std::filesystem::exists(path)) {
      log_error("state not saved to " + path.string(),
                "the unreadable file could not be kept aside: " + error.message());
      return;
    }
    shared.keep_unreadable_file = false;
  }
  const std::string json = saved_json(shared.custom, shared.sent);
  if (auto written = replace_file(path, json); !written) {
    log_error("state not saved to " + path.string(), written.error());
  }
}

}  // namespace selvanite::sync
