#include "sync/marks_file.h"

#include <cmath>

#include "base/file_read.h"
#include "base/json_cursor.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "sync/marks_step.h"
#include "sync/state_writer.h"

namespace selvanite::sync {
namespace {

using json_reader::missing_field;

// Reads one member's value once; a second one of the same name fails.
template <class Read>
Result<void> read_once(JsonCursor& c, const std::string& name, bool& seen, const Read& read) {
  if (seen) return std::unexpected(c.error("duplicate field `" + name + "`"));
  seen = true;
  return read();
}

Result<double> read_seconds(JsonCursor& c) {
  auto scalar = c.scalar("seconds");
  if (!scalar) return std::unexpected(scalar.error());
  if (scalar->kind != JsonScalar::Kind::number) return std::unexpected(c.invalid_type(*scalar, "seconds"));
  const JsonNumber& number = scalar->number;
  double seconds = 0;
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer: seconds = static_cast<double>(number.u); break;
    case JsonNumber::Kind::signed_integer: seconds = static_cast<double>(number.i); break;
    case JsonNumber::Kind::floating: seconds = number.f; break;
  }
  if (!std::isfinite(seconds) || seconds < 0) return std::unexpected(c.error("seconds out of range"));
  return seconds;
}

Result<Mark> read_mark(JsonCursor& c) {
  Mark mark;
  bool seen_title = false;
  bool seen_time = false;
  auto read = c.members("a mark", [&](std::string&& name) -> Result<void> {
    if (name == "title") {
      return read_once(c, name, seen_title, [&]() -> Result<void> {
        auto title = c.text();
        if (!title) return std::unexpected(title.error());
        mark.title = std::move(*title);
        return {};
      });
    }
    if (name == "marked_at") {
      return read_once(c, name, seen_time, [&]() -> Result<void> {
        auto seconds = read_seconds(c);
        if (!seconds) return std::unexpected(seconds.error());
        mark.marked_at = *seconds;
        return {};
      });
    }
    return c.skip_value();
  });
  if (!read) return std::unexpected(read.error());
  if (!seen_title) return std::unexpected(c.error(missing_field("title")));
  if (!seen_time) return std::unexpected(c.error(missing_field("marked_at")));
  return new_mark(std::move(mark.title), mark.marked_at);
}

Result<std::vector<Mark>> read_marks(JsonCursor& c) {
  std::vector<Mark> marks;
  bool seen = false;
  auto read = c.members("the marks", [&](std::string&& name) -> Result<void> {
    if (name != "marks") return c.skip_value();
    return read_once(c, name, seen, [&] {
      return c.elements("a sequence", [&]() -> Result<void> {
        auto mark = read_mark(c);
        if (!mark) return std::unexpected(mark.error());
        marks.push_back(std::move(*mark));
        return {};
      });
    });
  });
  if (!read) return std::unexpected(read.error());
  if (!seen) return std::unexpected(c.error(missing_field("marks")));
  return marks;
}

}  // namespace

std::string marks_json(const std::vector<Mark>& marks) {
  std::string out = R"({"marks":[)";
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (i > 0) out.push_back(',');
    out.append(R"({"title":)");
    json_writer::append_string(out, marks[i].title);
    out.append(R"(,"marked_at":)");
    json_writer::append_number(out, marks[i].marked_at);
    out.push_back('}');
  }
  out.append("]}");
  return out;
}

std::optional<std::vector<Mark>> parse_marks(std::string_view bytes) {
  JsonCursor cursor(bytes, JsonCursor::no_depth_limit);
  auto marks = read_marks(cursor);
  if (!marks || !cursor.end()) return std::nullopt;
  return std::move(*marks);
}

MarksFileRead read_marks_file(const std::filesystem::path& path) {
  auto bytes = read_regular_file(path, max_marks_file_size);
  if (!bytes) {
    if (bytes.error().missing) return {};
    log_error("marks file unreadable: " + path.string(), bytes.error().text);
    return {{}, true};
  }
  if (auto marks = parse_marks(*bytes)) return {std::move(*marks), false};
  return {{}, true};
}

void save_marks(Shared& shared) {
  if (shared.marks_path.empty()) return;
  save_kept_file(shared.writer,
                 {"marks", shared.marks_path, false, [marks = shared.marks] { return marks_json(marks); }},
                 shared.keep_unreadable_marks, {});
}

}  // namespace selvanite::sync
