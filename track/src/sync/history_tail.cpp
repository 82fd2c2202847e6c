#include "sync/history_tail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

#include "base/text.h"

namespace selvanite::sync {
namespace {

constexpr std::string_view session_tag = "<session";
constexpr std::string_view game_tag = "<game gamecode";
constexpr std::size_t session_window = 512;
constexpr std::string_view replacement = "\xEF\xBF\xBD";

class OpenFile {
 public:
  explicit OpenFile(const std::filesystem::path& path)
      // Non-blocking, so a pipe put in place of a file cannot hold the caller at open.
      : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (m_fd >= 0) ::close(m_fd);
  }
  [[nodiscard]] int fd() const { return m_fd; }

 private:
  int m_fd;
};

// Reads up to count bytes from offset into out; fewer when the file is shorter by now (cut while
// it is read). False on a read error.
bool read_into(int fd, std::uint64_t offset, char* out, std::size_t count, std::size_t& got) {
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

std::optional<std::string> read_bytes(int fd, std::uint64_t offset, std::size_t count) {
  std::string bytes;
  bool ok = true;
  bytes.resize_and_overwrite(count, [&](char* p, std::size_t size) {
    std::size_t got = 0;
    ok = read_into(fd, offset, p, size, got);
    return got;
  });
  if (!ok) return std::nullopt;
  return bytes;
}

// The last n bytes of the UTF-8 form of the UTF-16LE text after the two-byte mark. Only the code
// units that can reach those n bytes are read: each unit gives at least one byte.
std::optional<std::string> utf16_tail(int fd, std::uint64_t size, std::size_t n) {
  const std::uint64_t units = (size - 2) / 2;
  const std::uint64_t first = units > n + 1 ? units - (n + 1) : 0;
  // One unit before the window tells whether the window's first unit ends a surrogate pair.
  const std::uint64_t from = first > 0 ? first - 1 : 0;
  auto raw = read_bytes(fd, 2 + 2 * from, static_cast<std::size_t>(2 * (units - from)));
  if (!raw) return std::nullopt;
  std::string_view window = *raw;
  if (first > 0 && window.size() >= 4) {
    const auto unit = [&](std::size_t k) {
      return static_cast<unsigned char>(window[2 * k]) | (static_cast<unsigned char>(window[2 * k + 1]) << 8);
    };
    const bool pair_tail = unit(0) >= 0xD800 && unit(0) <= 0xDBFF && unit(1) >= 0xDC00 && unit(1) <= 0xDFFF;
    window.remove_prefix(pair_tail ? 4 : 2);
  }
  std::string text;
  text.reserve(window.size() / 2 * 3);
  text::append_utf16le_as_utf8(text, window);
  if (text.size() <= n) return text;
  std::size_t cut = text.size() - n;
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
  text.erase(0, cut);
  return text;
}

// Bytes from start to the end read as UTF-8. The common case (the cut leaves at most three
// continuation bytes of a character at the front, the rest is valid) is read straight into the
// result, without a second copy.
std::optional<std::string> utf8_tail(int fd, std::uint64_t start, std::uint64_t size) {
  char front[3];
  std::size_t got = 0;
  if (!read_into(fd, start, front, static_cast<std::size_t>(std::min<std::uint64_t>(3, size - start)), got)) {
    return std::nullopt;
  }
  std::size_t cut = 0;  // continuation bytes at the front: each is one invalid sequence
  while (cut < got && (static_cast<unsigned char>(front[cut]) & 0xC0) == 0x80) ++cut;
  const auto rest_size = static_cast<std::size_t>(size - start - cut);
  std::string text;
  bool ok = true;
  text.resize_and_overwrite(cut * replacement.size() + rest_size, [&](char* p, std::size_t) {
    for (std::size_t i = 0; i < cut; ++i) std::copy(replacement.begin(), replacement.end(), p + i * replacement.size());
    std::size_t rest = 0;
    ok = read_into(fd, start + cut, p + cut * replacement.size(), rest_size, rest);
    return cut * replacement.size() + rest;
  });
  if (!ok) return std::nullopt;
  const std::string_view rest = std::string_view(text).substr(cut * replacement.size());
  if (text::valid_utf8_prefix(rest) == rest.size()) return text;
  std::string fixed(text, 0, cut * replacement.size());
  fixed.reserve(text.size() + 64);
  text::append_lossy_utf8(fixed, rest);
  return fixed;
}

// The session header of an iPoker file followed by the games that begin in the tail, or none
// when the file is no iPoker file of that shape. Only the first n bytes are looked at for the
// header, so memory stays bounded whatever the file holds.
std::optional<std::string> with_session_header(int fd, std::uint64_t start, std::size_t n, std::string_view tail) {
  auto head = read_bytes(fd, 0, session_window);
  if (!head || head->find(session_tag) == std::string::npos) return std::nullopt;
  head = read_bytes(fd, 0, n);
  if (!head) return std::nullopt;
  const std::size_t first_game = head->find(game_tag);
  if (first_game == std::string::npos || first_game >= start) return std::nullopt;
  const std::size_t game_in_tail = tail.find(game_tag);
  if (game_in_tail == std::string_view::npos) return std::nullopt;
  std::string text;
  text.reserve(first_game + tail.size() - game_in_tail + 64);
  text::append_lossy_utf8(text, std::string_view(*head).substr(0, first_game));
  text.append(tail.substr(game_in_tail));
  return text;
}

}  // namespace

std::optional<std::string> read_history_tail(const std::filesystem::path& file, std::size_t n) {
  const OpenFile open_file(file);
  const int fd = open_file.fd();
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(info.st_size);

  if (size >= 2) {
    unsigned char mark[2] = {0, 0};
    std::size_t got = 0;
    if (!read_into(fd, 0, reinterpret_cast<char*>(mark), 2, got)) return std::nullopt;
    if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) return utf16_tail(fd, size, n);
  }

  const std::uint64_t start = size > n ? size - n : 0;
  auto tail = utf8_tail(fd, start, size);
  if (!tail || start == 0) return tail;
  if (auto whole = with_session_header(fd, start, n, *tail)) return whole;
  return tail;
}

}  // namespace selvanite::sync
