#include "sync/state_file.h"

#include <cstdint>
#include <iterator>

#include "base/file_read.h"
#include "base/json_cursor.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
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

void save_state(Shared& shared, SaveDone done) {
  save_kept_file(shared.writer,
                 {"state", shared.state_path, false,
                  [custom = shared.custom, sent = shared.sent] { return saved_json(custom, sent); }},
                 shared.keep_unreadable_file, noting(shared.save_trouble, "state", std::move(done)));
}

}  // namespace selvanite::sync
