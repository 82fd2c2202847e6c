#include "base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/error.h"

namespace selvanite {
namespace {

std::unexpected<FileReadError> unreadable(std::string text) {
  return std::unexpected(FileReadError{false, std::move(text)});
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  [[nodiscard]] int get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

std::expected<std::string, FileReadError> read_regular_file(const std::filesystem::path& path, std::size_t max_size) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT) return std::unexpected(FileReadError{true, errno_text(error)});
    return unreadable(errno_text(error));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return unreadable(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return unreadable(std::string("it is ") + kind_of(info.st_mode));
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  const auto too_large = [&] { return unreadable("it is larger than " + std::to_string(max_size) + " bytes"); };
  if (size > max_size) return too_large();

  std::string bytes;
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  for (;;) {
    // The file may grow after fstat: read on, one byte past the cap at most.
    if (done == bytes.size()) {
      if (bytes.size() > max_size) return too_large();
      bytes.resize(std::min(max_size + 1, std::max<std::size_t>(bytes.size() * 2, 64 * 1024)));
    }
    const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return unreadable(errno_text(errno));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (done > max_size) return too_large();
  bytes.resize(done);
  return bytes;
}

}  // namespace selvanite
