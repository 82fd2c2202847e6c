#include "base/memory_file.h"

#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "base/error.h"

namespace selvanite {
namespace {

constexpr std::size_t piece_size = std::size_t{1} << 20;

}  // namespace

MemoryFile::MemoryFile(MemoryFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(std::exchange(other.m_size, 0)) {}

MemoryFile& MemoryFile::operator=(MemoryFile&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

MemoryFile::~MemoryFile() {
  if (m_fd >= 0) ::close(m_fd);
}

Result<MemoryFile> MemoryFile::from(std::span<const std::uint8_t> bytes) {
  MemoryFile file;
  if (auto appended = file.append(bytes); !appended) return std::unexpected(appended.error());
  return file;
}

Result<void> MemoryFile::append(std::span<const std::uint8_t> bytes) {
  if (m_fd < 0) {
    m_fd = ::memfd_create("selvanite", MFD_CLOEXEC);
    if (m_fd < 0) return fail("no in-memory file: " + os_error_text(errno));
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(m_size + done));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      (void)::ftruncate(m_fd, static_cast<off_t>(m_size));  // no half-added piece stays
      return fail("out of memory for " + std::to_string(m_size + bytes.size()) + " bytes: " + os_error_text(error));
    }
    done += static_cast<std::size_t>(wrote);
  }
  m_size += bytes.size();
  return {};
}

Result<void> MemoryFile::clear() {
  if (m_fd >= 0 && ::ftruncate(m_fd, 0) != 0) return fail(os_error_text(errno));
  m_size = 0;
  return {};
}

Result<void> MemoryFile::for_each_piece(const std::function<void(std::span<const std::uint8_t>)>& piece) const {
  std::vector<std::uint8_t> buffer(std::min(piece_size, m_size));
  for (std::size_t at = 0; at < m_size;) {
    const ssize_t got = ::pread(m_fd, buffer.data(), std::min(buffer.size(), m_size - at), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return fail("cannot read the in-memory file: " + os_error_text(got < 0 ? errno : EIO));
    piece(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
    at += static_cast<std::size_t>(got);
  }
  return {};
}

Result<void> MemoryFile::with_view(const std::function<void(std::span<const std::uint8_t>)>& whole) const {
  if (m_size == 0) {
    whole({});
    return {};
  }
  void* mapped = ::mmap(nullptr, m_size, PROT_READ, MAP_SHARED, m_fd, 0);
  if (mapped == MAP_FAILED) return fail("cannot map the in-memory file: " + os_error_text(errno));
  whole(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(mapped), m_size));
  ::munmap(mapped, m_size);
  return {};
}

Result<std::vector<std::uint8_t>> MemoryFile::bytes() const {
  std::vector<std::uint8_t> out;
  out.reserve(m_size);
  auto read =
      for_each_piece([&](std::span<const std::uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); });
  if (!read) return std::unexpected(read.error());
  return out;
}

Result<void> MemoryFile::copy_to(int fd) const {
  off_t at = 0;
  while (static_cast<std::size_t>(at) < m_size) {
    const ssize_t sent = ::sendfile(fd, m_fd, &at, m_size - static_cast<std::size_t>(at));
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EINVAL || errno == ENOSYS) && at == 0) break;  // no kernel copy: by pieces below
    if (sent <= 0) return fail(os_error_text(sent < 0 ? errno : EIO));
  }
  if (static_cast<std::size_t>(at) == m_size) return {};
  Result<void> written;
  auto read = for_each_piece([&](std::span<const std::uint8_t> piece) {
    for (std::size_t done = 0; written && done < piece.size();) {
      const ssize_t wrote = ::write(fd, piece.data() + done, piece.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        written = fail(os_error_text(wrote < 0 ? errno : EIO));
        return;
      }
      done += static_cast<std::size_t>(wrote);
    }
  });
  if (!read) return read;
  return written;
}

}  // namespace selvanite
