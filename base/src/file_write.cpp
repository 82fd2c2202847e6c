#include "base/file_write.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "base/log.h"

namespace selvanite {
namespace {

// As many links as the kernel follows in one path.
constexpr int max_links = 40;

}  // namespace

Result<std::filesystem::path> write_target(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  for (int followed = 0;; ++followed) {
    std::error_code error;
    if (!std::filesystem::is_symlink(target, error)) return target;
    if (followed == max_links) return fail(errno_text(ELOOP));
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) return fail(error.message());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

Result<void> replace_file(const std::filesystem::path& path, std::string_view content, mode_t mode) {
  auto target = write_target(path);
  if (!target) return std::unexpected(target.error());
  std::error_code ignored;
  std::filesystem::create_directories(target->parent_path(), ignored);  // else the write says why
  std::string temp = target->string() + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600 until the end
  if (fd < 0) return fail(errno_text(errno));
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(errno_text(error));
  };
  if (!write_all(fd, content)) return abandon(errno);
  if (::fchmod(fd, mode) != 0) return abandon(errno);
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(errno_text(error));
  }
  if (::rename(temp.c_str(), target->c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(errno_text(error));
  }
  // The rename itself is made durable by flushing the folder.
  const std::string folder = target->parent_path().empty() ? "." : target->parent_path().string();
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace selvanite
