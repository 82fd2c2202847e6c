#include "sync/state_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <system_error>

#include "base/file_read.h"
#include "base/json_cursor.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "base/text.h"
#include "sync/state_writer.h"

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

// A name mkostemp gives for the target: its name, ".", then six letters or digits.
bool is_temporary_name(std::string_view name, std::string_view target) {
  if (name.size() != target.size() + 7 || !name.starts_with(target) || name[target.size()] != '.') return false;
  return std::ranges::all_of(name.substr(target.size() + 1), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Renames without replacing what is at the new name; false with EEXIST when something is there.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link fails on any existing name and never follows one.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return false;
  }
  return true;
}

constexpr int max_kept_copies = 1000;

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
  auto bytes = read_regular_file(path, max_state_file_size);
  if (!bytes) {
    if (bytes.error().missing) return {};
    log_error("state file unreadable: " + path.string(), bytes.error().text);
    return {{}, true};
  }
  if (auto saved = parse_saved(*bytes)) return {std::move(*saved), false};
  return {{}, true};
}

void remove_stale_temporaries(const std::filesystem::path& path) {
  const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
  const std::string target = path.filename().string();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const uid_t uid = ::geteuid();
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temporary_name(entry->d_name, target)) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != uid) continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  if (removed > 0) {
    log_line("removed " + std::to_string(removed) + " unfinished " + (removed == 1 ? "save" : "saves") + " of " +
             path.string());
  }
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
    json_writer::append_string(out, custom[i]);
  }
  out.append("],\"sent\":{");
  bool first = true;
  for (const auto& [path, stamp] : sent) {
    if (!first) out.push_back(',');
    first = false;
    json_writer::append_string(out, path);
    out.append(":[");
    json_writer::append_unsigned(out, stamp.size);
    out.push_back(',');
    json_writer::append_unsigned(out, stamp.mtime);
    out.push_back(']');
  }
  out.append("}}");
  return out;
}

Result<std::optional<std::filesystem::path>> keep_aside(const std::filesystem::path& path) {
  for (int n = 0; n < max_kept_copies; ++n) {
    std::filesystem::path aside = path;
    aside += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
    if (rename_no_replace(path, aside)) return aside;
    if (errno == ENOENT) return std::optional<std::filesystem::path>();
    if (errno != EEXIST && errno != ENOTEMPTY) return fail(errno_text(errno));
  }
  return fail("no free name to keep it under");
}

void write_state(StateSnapshot& snapshot) {
  const std::filesystem::path& path = snapshot.path;
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  if (snapshot.keep_aside) {
    auto kept = keep_aside(path);
    if (!kept) {
      log_error("state not saved to " + path.string(),
                "the unreadable file could not be kept aside: " + kept.error().text);
      return;
    }
    if (*kept) log_line("the unreadable state file " + path.string() + " was kept as " + (*kept)->string());
    snapshot.keep_aside = false;
  }
  const std::string json = saved_json(snapshot.custom, snapshot.sent);
  snapshot.sent.clear();  // the shared table is let go before the slow part
  if (auto written = replace_file(path, json); !written) {
    log_error("state not saved to " + path.string(), written.error());
  }
}

void save_state(Shared& shared) {
  StateSnapshot snapshot{shared.state_path, shared.custom, shared.sent, shared.keep_unreadable_file};
  if (shared.writer) {
    shared.keep_unreadable_file = false;  // owed by the writer from now on
    shared.writer->submit(std::move(snapshot));
    return;
  }
  write_state(snapshot);
  shared.keep_unreadable_file = snapshot.keep_aside;
}

}  // namespace selvanite::sync
