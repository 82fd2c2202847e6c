#include "sync/kept_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/error.h"
#include "base/file_write.h"
#include "base/log.h"

namespace selvanite::sync {
namespace {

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

Result<void> write_save(FileSave& save) {
  const std::filesystem::path& path = save.path;
  const std::string not_saved = save.what + " not saved to " + path.string();
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  if (save.keep_aside) {
    auto kept = keep_aside(path);
    if (!kept) {
      const std::string why = "the unreadable file could not be kept aside: " + kept.error().text;
      log_error(not_saved, why);
      return fail(why);
    }
    if (*kept) log_line("the unreadable " + save.what + " file " + path.string() + " was kept as " + (*kept)->string());
    save.keep_aside = false;
  }
  const std::string text = save.text ? save.text() : std::string();
  save.text = nullptr;  // what the text was made of is let go before the slow part
  auto written = replace_file(path, text, 0600);
  if (!written) log_error(not_saved, written.error());
  return written;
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

void remove_stale_temporaries(const std::filesystem::path& link_or_file) {
  // Saves through a link leave their temporaries beside the file it leads to.
  const std::filesystem::path path = write_target(link_or_file).value_or(link_or_file);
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

}  // namespace selvanite::sync
