#include "sync/multipart_body.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/error.h"
#include "base/text.h"

namespace selvanite::sync {
namespace {

constexpr std::string_view crlf = "\r\n";

// The last component of a path from the walk; empty when the path ends in a separator.
std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string utf8_text(std::string_view bytes) {
  if (text::valid_utf8_prefix(bytes) == bytes.size()) return std::string(bytes);
  std::string text;
  text::append_lossy_utf8(text, bytes);
  return text;
}

// Reads until count bytes or the end of the file; false with errno on a read error.
bool read_at(int fd, std::uint64_t offset, char* out, std::size_t count, std::size_t& got) {
  got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, out + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Bytes held in memory, or a file read while the request is sent.
struct MultipartBody::Segment {
  std::string text;
  int fd = -1;
  std::uint64_t length = 0;  // of the file, as it was when opened
  std::string path;

  ~Segment() {
    if (fd >= 0) ::close(fd);
  }
  [[nodiscard]] std::uint64_t size() const { return fd >= 0 ? length : text.size(); }
};

std::string multipart_boundary(WallTime when) {
  return "selvanite" + std::to_string(std::bit_cast<std::uint64_t>(unix_seconds(when)));
}

std::string form_field_text(std::string_view text) {
  std::string field(text);
  for (char& c : field) {
    if (c == '"' || c == '\r' || c == '\n') c = '_';
  }
  return field;
}

MultipartBody::MultipartBody(std::string boundary, std::uint64_t stream_above)
    : m_boundary(std::move(boundary)), m_stream_above(stream_above) {
  m_segments.push_back(std::make_unique<Segment>());
}

MultipartBody::~MultipartBody() = default;

MultipartBody::Segment& MultipartBody::text_segment() {
  if (m_segments.back()->fd >= 0) m_segments.push_back(std::make_unique<Segment>());
  return *m_segments.back();
}

void MultipartBody::append_text(std::string_view text) {
  text_segment().text.append(text);
  m_size += text.size();
}

void MultipartBody::reserve(std::uint64_t file_bytes, std::size_t files) {
  text_segment().text.reserve(file_bytes + files * (m_boundary.size() + 256) + m_boundary.size() + 8);
}

Result<void> MultipartBody::add_file(const std::string& path, std::string_view name) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fail(errno_text(errno));
  auto owned = std::make_unique<Segment>();
  owned->fd = fd;  // closes it on every way out
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(errno_text(EINVAL));
  const auto length = static_cast<std::uint64_t>(info.st_size);

  std::string head;
  head.append("--").append(m_boundary).append(crlf);
  head.append("Content-Disposition: form-data; name=\"").append(form_field_text(name));
  head.append("\"; filename=\"").append(form_field_text(utf8_text(last_component(path)))).append("\"");
  head.append(crlf).append("Content-Type: application/octet-stream").append(crlf).append(crlf);

  if (length > m_stream_above) {
    append_text(head);
    owned->length = length;
    owned->path = path;
    m_size += length;
    m_segments.push_back(std::move(owned));
    append_text(crlf);
    ++m_parts;
    return {};
  }

  Segment& segment = text_segment();
  const std::size_t before = segment.text.size();
  segment.text.append(head);
  bool ok = true;
  int error = 0;
  segment.text.resize_and_overwrite(segment.text.size() + length, [&](char* p, std::size_t size) {
    std::size_t got = 0;
    ok = read_at(fd, 0, p + (size - length), static_cast<std::size_t>(length), got);
    error = errno;
    return size - length + got;  // a file that shrank since it was opened gives what is there
  });
  if (!ok) {
    segment.text.resize(before);
    return fail(errno_text(error));
  }
  segment.text.append(crlf);
  m_size += segment.text.size() - before;
  ++m_parts;
  return {};
}

void MultipartBody::close() { append_text("--" + m_boundary + "--" + std::string(crlf)); }

std::string_view MultipartBody::bytes() const { return m_segments.front()->text; }

Result<std::size_t> MultipartBody::read(std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size() && m_reading < m_segments.size()) {
    Segment& segment = *m_segments[m_reading];
    const std::uint64_t left = segment.size() - m_read_offset;
    if (left == 0) {
      ++m_reading;
      m_read_offset = 0;
      continue;
    }
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size() - filled));
    if (segment.fd < 0) {
      std::memcpy(buffer.data() + filled, segment.text.data() + m_read_offset, count);
    } else {
      std::size_t got = 0;
      if (!read_at(segment.fd, m_read_offset, buffer.data() + filled, count, got)) {
        m_read_failure = Error{segment.path + ": " + errno_text(errno)};
        return std::unexpected(*m_read_failure);
      }
      if (got < count) {
        m_read_failure = Error{segment.path + ": the file shrank while it was sent"};
        return std::unexpected(*m_read_failure);
      }
    }
    filled += count;
    m_read_offset += count;
  }
  return filled;
}

}  // namespace selvanite::sync
