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

#include "base/json_cursor.h"
#include "base/json_reader.h"
#include "base/log.h"
#include "base/text.h"

namespace selvanite::sync {
namespace {

using json_reader::invalid_length;
using json_reader::missing_field;

constexpr std::string_view record_expected = "the custom folders and the sent files";
constexpr std::string_view stamp_expected = "a size and a modification time";

// Exactly two whole numbers: the file's size and modification time when it was sent.
Result<FileStamp> read_stamp(JsonCursor& c) {
  FileStamp stamp;
  std::uint64_t* const fields[] = {&stamp.size, &stamp.mtime};
  std::size_t given = 0;
  auto read = c.elements(stamp_expected, [&]() -> Result<void> {
    if (given == std::size(fields)) return std::unexpected(c.peek_error("trailing characters"));
    auto number = c.u64();
    if (!number) return std::unexpected(number.error());
    *fields[given++] = *number;
    return {};
  });
  if (!read) return std::unexpected(read.error());
  if (given < std::size(fields)) return std::unexpected(c.error(invalid_length(given, stamp_expected)));
  return stamp;
}

Result<void> read_custom(JsonCursor& c, std::vector<std::string>& custom) {
  return c.elements("a sequence", [&]() -> Result<void> {
    auto folder = c.text();
    if (!folder) return std::unexpected(folder.error());
    custom.push_back(std::move(*folder));
    return {};
  });
}

Result<void> read_sent(JsonCursor& c, SentFiles& sent) {
  return c.members("a map", [&](std::string&& path) -> Result<void> {
    auto stamp = read_stamp(c);
    if (!stamp) return std::unexpected(stamp.error());
    sent.insert_or_assign(std::move(path), *stamp);  // a path listed twice keeps its later stamp
    return {};
  });
}

// {"custom":[...],"sent":{...}} with each of the two exactly once and other members skipped, or
// [custom, sent].
Result<Saved> read_saved(JsonCursor& c) {
  Saved saved;
  if (c.peek_ws() == '[') {
    std::size_t given = 0;
    auto read = c.elements(record_expected, [&]() -> Result<void> {
      switch (given++) {
        case 0: return read_custom(c, saved.custom);
        case 1: return read_sent(c, saved.sent);
        default: return std::unexpected(c.peek_error("trailing characters"));
      }
    });
    if (!read) return std::unexpected(read.error());
    if (given < 2) return std::unexpected(c.error(invalid_length(given, record_expected)));
    return saved;
  }
  bool seen_custom = false;
  bool seen_sent = false;
  auto read = c.members(record_expected, [&](std::string&& name) -> Result<void> {
    const bool custom = name == "custom";
    if (!custom && name != "sent") return c.skip_value();
    bool& seen = custom ? seen_custom : seen_sent;
    if (seen) return std::unexpected(c.error("duplicate field `" + name + "`"));
    seen = true;
    return custom ? read_custom(c, saved.custom) : read_sent(c, saved.sent);
  });
  if (!read) return std::unexpected(read.error());
  if (!seen_custom) return std::unexpected(c.error(missing_field("custom")));
  if (!seen_sent) return std::unexpected(c.error(missing_field("sent")));
  return saved;
}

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
  if (!write_all(fd, bytes)) return abandon(errno);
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
  // No check of the whole file is needed first: a byte-order mark or any byte that is not ASCII is
  // no JSON outside strings, and the cursor checks every string as UTF-8. Skipped members may
  // nest as deep as they like.
  JsonCursor cursor(bytes, JsonCursor::no_depth_limit);
  auto saved = read_saved(cursor);
  if (!saved || !cursor.end()) return std::nullopt;
  return std::move(*saved);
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
