#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "base/text.h"
#include "rooms/file_time.h"
#include "rooms/history.h"
#include "rooms/open_dir.h"
#include "rooms/path_text.h"

namespace selvanite::rooms {
namespace {

bool is_history_extension(std::string_view name) {
  const std::string_view extension = file_extension(name);
  const bool ascii = std::ranges::all_of(extension, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    const std::string lowered = text::lower(extension);
    return lowered == "txt" || lowered == "xml";
  }
  if (extension.size() != 3) return false;
  std::string lowered(extension);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered == "txt" || lowered == "xml";
}

// A name from the file system appended as text; invalid UTF-8 becomes U+FFFD.
void append_text(std::string& out, std::string_view name) {
  if (text::is_utf8(name)) {
    out.append(name);
  } else {
    out.append(text::lossy_utf8(name));
  }
}

void walk(const std::filesystem::path& folder, std::string_view label, int depth, std::vector<HistoryFile>& out,
          UnwatchedFiles* unwatched) {
  Dir dir(opendir(folder.c_str()));
  if (!dir) return;
  const int fd = dirfd(dir.get());
  std::string prefix = folder.native();
  if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');

  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    struct stat st {};
    bool have_stat = false;
    if (type == DT_UNKNOWN) {
      if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      have_stat = true;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      // A link is never a directory here, so a loop of links cannot hold the walk.
      if (depth >= deepest_history_folder) continue;
      std::string sub_label(label);
      sub_label.push_back('/');
      append_text(sub_label, name);
      walk(prefix + std::string(name), sub_label, depth + 1, out, unwatched);
      continue;
    }
    if (!is_history_extension(name)) continue;
    const bool linked = type == DT_LNK;
    std::string path;
    path.reserve(prefix.size() + name.size());
    path.append(prefix).append(name);
    if (linked) {
      // A link to a file reads as that file; a link to anything else is not a hand history, until
      // a file takes its target's place.
      if (fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) {
        if (unwatched != nullptr) unwatched->unresolved.push_back(std::move(path));
        continue;
      }
    } else if (type == DT_REG) {
      if (!have_stat && fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    } else {
      continue;  // pipes, sockets and devices would block or mislead a reader
    }
    if (!S_ISREG(st.st_mode)) continue;
    std::string file_label;
    file_label.reserve(label.size() + 1 + name.size());
    file_label.append(label).push_back('/');
    append_text(file_label, name);
    if (unwatched != nullptr && (linked || st.st_nlink > 1)) unwatched->listed.push_back(out.size());
    out.push_back({std::move(path), std::move(file_label), static_cast<std::uint64_t>(st.st_size), unix_seconds(st)});
  }
}

}  // namespace

void walk_history_files(const std::filesystem::path& folder, std::string_view label, int depth,
                        std::vector<HistoryFile>& out) {
  walk(folder, label, depth, out, nullptr);
}

void walk_history_files(const std::filesystem::path& folder, std::string_view label, int depth,
                        std::vector<HistoryFile>& out, UnwatchedFiles& unwatched) {
  walk(folder, label, depth, out, &unwatched);
}

}  // namespace selvanite::rooms
