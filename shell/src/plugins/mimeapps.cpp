#include "plugins/mimeapps.h"

#include <sys/stat.h>

#include <optional>
#include <utility>
#include <vector>

#include "base/file_read.h"
#include "plugins/desktop_entry.h"

namespace shell::plugins {
namespace {

constexpr std::string_view defaults_group = "[Default Applications]";

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

bool is_group_header(std::string_view line) {
  line = trim(line);
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

std::optional<std::string_view> key_of(std::string_view line) {
  const std::string_view trimmed = trim(line);
  if (trimmed.empty() || trimmed.front() == '#') return std::nullopt;
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return trim(trimmed.substr(0, equals));
}

}  // namespace

std::string with_default_application(std::string_view text, std::string_view mime_type, std::string_view desktop_id) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }

  const std::string entry = std::string(mime_type) + "=" + std::string(desktop_id) + ";";
  bool in_defaults = false, found_group = false, written = false;
  std::optional<std::size_t> insert_after;  // last non-blank line of the group
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (is_group_header(line)) {
      in_defaults = trim(line) == defaults_group;
      if (in_defaults) {
        found_group = true;
        insert_after = out.size();
      }
      out.push_back(line);
      continue;
    }
    if (in_defaults && key_of(line) == mime_type) {
      if (!written) out.push_back(entry);
      written = true;  // later duplicates of the key are dropped
      insert_after = out.size() - 1;
      continue;
    }
    out.push_back(line);
    if (in_defaults && !trim(line).empty() && !written) insert_after = out.size() - 1;
  }
  if (!written) {
    if (found_group) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(*insert_after + 1), entry);
    } else {
      if (!out.empty() && !trim(out.back()).empty()) out.emplace_back();
      out.emplace_back(defaults_group);
      out.push_back(entry);
    }
  }
  std::string result;
  for (const std::string& line : out) result += line + "\n";
  return result;
}

selvanite::Result<void> set_default_application(const std::filesystem::path& file, std::string_view mime_type,
                                                std::string_view desktop_id) {
  std::string text;
  mode_t mode = 0644;
  auto read = selvanite::read_regular_file(file, max_mimeapps_size);
  if (read) {
    text = std::move(*read);
    struct stat info {};
    if (stat(file.c_str(), &info) == 0) mode = info.st_mode & 07777;
  } else if (!read.error().missing) {
    // The player's other defaults live there: a file that cannot be read is left as it is.
    return selvanite::fail("cannot read " + file.string() + ": " + read.error().text);
  }
  return write_file_atomically(file, with_default_application(text, mime_type, desktop_id), mode);
}

}  // namespace shell::plugins
