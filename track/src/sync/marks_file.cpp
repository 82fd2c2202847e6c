#include "sync/marks_file.h"

#include <cmath>

#include "base/file_read.h"
#include "base/json_cursor.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "sync/kept_file.h"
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

// What a text holds: every mark read whole and well, each bad one left out and the reading going on
// after it while the text around it is well formed; the first fault, if any.
struct MarksRead {
  std::vector<Mark> marks;
  std::size_t left_out = 0;
  std::optional<Error> fault;
};

MarksRead read_marks(std::string_view bytes) {
  MarksRead read;
  const auto note = [&](Error error) {
    if (!read.fault) read.fault = std::move(error);
  };
  JsonCursor c(bytes, JsonCursor::no_depth_limit);
  bool seen = false;
  auto whole = c.members("the marks", [&](std::string&& name) -> Result<void> {
    if (name != "marks") return c.skip_value();
    return read_once(c, name, seen, [&] {
      return c.elements("a sequence", [&]() -> Result<void> {
        // Read on a copy: a bad mark leaves the cursor where it stopped, and the mark is skipped
        // whole from where it began.
        JsonCursor at_mark = c;
        auto mark = read_mark(at_mark);
        if (mark) {
          c = at_mark;
          read.marks.push_back(std::move(*mark));
          return {};
        }
        note(std::move(mark.error()));
        ++read.left_out;
        return c.skip_value();
      });
    });
  });
  if (whole && !seen) whole = std::unexpected(c.error(missing_field("marks")));
  if (whole) whole = c.end();
  if (!whole) note(std::move(whole.error()));
  return read;
}

// "marks file unreadable: PATH, kept as PATH.bad; 2 marks read from it, 1 left out".
std::string unreadable_line(const std::filesystem::path& path, const Result<std::optional<std::filesystem::path>>& kept,
                            const MarksRead& read) {
  std::string line = "marks file unreadable: " + path.string();
  if (!kept) {
    line += " (not kept aside: " + kept.error().text + ")";
  } else if (*kept) {
    line += ", kept as " + (*kept)->string();
  }
  if (!read.marks.empty() || read.left_out > 0) {
    line += "; " + std::to_string(read.marks.size()) + (read.marks.size() == 1 ? " mark" : " marks") +
            " read from it, " + std::to_string(read.left_out) + " left out";
  }
  return line;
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
  MarksRead read = read_marks(bytes);
  if (read.fault) return std::nullopt;
  return std::move(read.marks);
}

MarksFileRead read_marks_file(const std::filesystem::path& path) {
  MarksRead read;
  if (auto bytes = read_regular_file(path, max_marks_file_size)) {
    read = read_marks(*bytes);
    if (!read.fault) return {std::move(read.marks)};
  } else {
    if (bytes.error().missing) return {};
    read.fault = Error{bytes.error().text};
  }
  // Named now, while the player may still remember the marks it held; moved aside so that nothing
  // of it is lost when the first save replaces it.
  const auto kept = keep_aside(path);
  log_error(unreadable_line(path, kept, read), *read.fault);
  const bool save = kept && *kept && !read.marks.empty();
  return {std::move(read.marks), !kept, save};
}

void save_marks(Shared& shared) {
  if (shared.marks_path.empty()) return;
  save_kept_file(shared.writer,
                 {"marks", shared.marks_path, false, [marks = shared.marks] { return marks_json(marks); }},
                 shared.keep_unreadable_marks, noting(shared.save_trouble, "marks", {}));
}

}  // namespace selvanite::sync
