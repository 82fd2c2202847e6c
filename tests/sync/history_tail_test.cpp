#include "sync/history_tail.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "base/text.h"
#include "no_access.h"
#include "temp_dir.h"

using namespace selvanite::sync;
using namespace std::string_literals;
using selvanite::testing::NoAccess;
using selvanite::testing::TempDir;
using selvanite::testing::write_file;
namespace text = selvanite::text;

namespace {

const std::string fffd = "\xEF\xBF\xBD";
const std::string game = "<game gamecode=\"";

// The tail by its whole-file rule: the file read into memory, then cut. The one departure: the
// session header is kept only when the first game begins within the first n bytes, so that the
// reader never needs more of the file's front than n bytes.
std::optional<std::string> whole_file_tail(const std::filesystem::path& file, std::size_t n) {
  if (!std::filesystem::is_regular_file(file)) return std::nullopt;
  const std::string bytes = selvanite::testing::read_file(file);
  if (bytes.size() >= 2 && bytes.starts_with("\xFF\xFE")) {
    std::string decoded;
    text::append_utf16le_as_utf8(decoded, std::string_view(bytes).substr(2));
    if (decoded.size() <= n) return decoded;
    std::size_t cut = decoded.size() - n;
    while (cut < decoded.size() && (static_cast<unsigned char>(decoded[cut]) & 0xC0) == 0x80) ++cut;
    return decoded.substr(cut);
  }
  const std::size_t start = bytes.size() > n ? bytes.size() - n : 0;
  std::string tail;
  text::append_lossy_utf8(tail, std::string_view(bytes).substr(start));
  if (bytes.size() > n && bytes.substr(0, 512).find("<session") != std::string::npos) {
    const std::size_t g = bytes.find("<game gamecode");
    const std::size_t t = tail.find("<game gamecode");
    if (g != std::string::npos && t != std::string::npos && g < start && g + 14 <= n) {
      std::string header;
      text::append_lossy_utf8(header, std::string_view(bytes).substr(0, g));
      return header + tail.substr(t);
    }
  }
  return tail;
}

// Hand-history-like bytes: words, line ends, accented and four-byte characters, stray bytes and
// NULs, and (for iPoker files) games.
std::string random_text(std::mt19937& random, std::size_t size, bool games) {
  static const std::string pieces[] = {"Seat 1: alice (1.50\xE2\x82\xAC)",
                                       "\r\n",
                                       " ",
                                       "caf\xC3\xA9",
                                       "\xF0\x9F\x82\xA1",
                                       "\xFF",
                                       "\xC3",
                                       "\0"s,
                                       "\xE2\x82",
                                       "abcdefghijklmnopqrstuvwxyz0123456789",
                                       "\x80\x80\x80"};
  std::string out;
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  while (out.size() < size) {
    if (games && percent(random) < 4) {
      out += game + std::to_string(random() % 100000) + "\">";
    } else {
      out += pieces[pick(random)];
    }
  }
  out.resize(size);
  return out;
}

std::string random_utf16(std::mt19937& random, std::size_t units, bool odd_byte) {
  std::string out = "\xFF\xFE";
  std::uniform_int_distribution<int> kind(0, 9);
  for (std::size_t i = 0; i < units; ++i) {
    std::uint16_t unit = 0;
    switch (kind(random)) {
      case 0: unit = static_cast<std::uint16_t>(0xD800 + random() % 0x400); break;   // high half
      case 1: unit = static_cast<std::uint16_t>(0xDC00 + random() % 0x400); break;   // low half
      case 2: unit = static_cast<std::uint16_t>(0x80 + random() % 0x780); break;     // two UTF-8 bytes
      case 3: unit = static_cast<std::uint16_t>(0xE000 + random() % 0x1000); break;  // three
      default: unit = static_cast<std::uint16_t>(0x20 + random() % 0x5F);
    }
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  if (odd_byte) out.push_back('x');
  return out;
}

class HistoryTail : public ::testing::Test {
 protected:
  std::filesystem::path file(std::string_view bytes, const std::string& name = "hands.txt") {
    const auto path = dir.path() / name;
    write_file(path, bytes);
    return path;
  }

  void expect_same_as_whole_file(std::string_view bytes, std::size_t n) {
    const auto path = file(bytes);
    const auto expected = whole_file_tail(path, n);
    const auto tail = read_history_tail(path, n);
    ASSERT_TRUE(tail.has_value());
    ASSERT_EQ(*tail, *expected) << "n=" << n << " size=" << bytes.size();
  }

  TempDir dir;
};

}  // namespace

TEST_F(HistoryTail, EdgesOfTheRule) {
  const std::size_t n = 512;
  const std::string header = "<session sessioncode=\"1\"><general>hdr</general>";
  struct Case {
    const char* name;
    std::string bytes;
    std::string tail;
  };
  const std::string long_ascii = std::string(600, 'a') + "END";
  const std::string late_session =
      std::string(600, ' ') + header + game + "1\">" + std::string(700, 'g') + game + "2\">end";
  const std::string first_game_late = header + std::string(700, 'h') + game + "1\">x";
  const auto last = [](const std::string& bytes) { return bytes.substr(bytes.size() - n); };
  const Case cases[] = {
      {"short file whole, byte-order mark kept", "\xEF\xBB\xBFhello", "\xEF\xBB\xBFhello"},
      {"exactly n bytes", std::string(512, 'x'), std::string(512, 'x')},
      {"empty", "", ""},
      {"UTF-16 mark alone", "\xFF\xFE", ""},
      {"one byte FF", "\xFF", fffd},
      {"UTF-16 with an odd byte", "\xFF\xFEh\0i\0!"s, "hi"},
      {"cut inside a two-byte character", "\xC3\xA9" + std::string(511, 'b'), fffd + std::string(511, 'b')},
      {"cut inside a four-byte character", "\xF0\x9F\x82\xA1" + std::string(510, 'b'),
       fffd + fffd + std::string(510, 'b')},
      {"longer than n", long_ascii, last(long_ascii)},
      {"iPoker: header kept before the first game of the tail",
       header + game + "1\">" + std::string(700, 'g') + game + "2\">end", header + game + "2\">end"},
      {"iPoker: <session beyond the first 512 bytes", late_session, last(late_session)},
      {"iPoker: no game in the tail", header + game + "1\">" + std::string(700, 'g'), std::string(512, 'g')},
      {"iPoker: the first game inside the tail", first_game_late, last(first_game_late)},
  };
  for (const auto& c : cases) {
    const auto tail = read_history_tail(file(c.bytes), n);
    ASSERT_TRUE(tail.has_value()) << c.name;
    EXPECT_EQ(*tail, c.tail) << c.name;
  }
}

TEST_F(HistoryTail, UnreadableFilesGiveNone) {
  EXPECT_EQ(read_history_tail(dir.path() / "missing.txt", 512), std::nullopt);
  EXPECT_EQ(read_history_tail(dir.path(), 512), std::nullopt);  // a folder
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.txt").c_str(), 0644), 0);
  EXPECT_EQ(read_history_tail(dir.path() / "pipe.txt", 512), std::nullopt);  // never blocks

  selvanite::testing::open_to_all(dir.path());
  const auto locked = file("hidden hands", "locked.txt");
  const NoAccess no_access({locked});
  EXPECT_EQ(read_history_tail(locked, 512), std::nullopt);
}

// Only the end of the file is read, yet the result is what the whole file gives: UTF-8 cut
// anywhere, stray bytes, UTF-16 with pairs cut at the window's edge, iPoker headers.
TEST_F(HistoryTail, MatchesTheWholeFileRule) {
  std::mt19937 random(20240611);
  for (const std::size_t n : {512u, 700u, 1024u}) {
    for (int round = 0; round < 150; ++round) {
      const std::size_t size = random() % (3 * n);
      expect_same_as_whole_file(random_text(random, size, false), n);

      const std::string header =
          "<session code=\"" + std::to_string(round) + "\">" + random_text(random, random() % 400, false);
      expect_same_as_whole_file(header + random_text(random, random() % (3 * n), true), n);

      expect_same_as_whole_file(random_utf16(random, random() % (2 * n), round % 2 == 1), n);
    }
    // A window that begins right after a high half, or on a pair's low half.
    for (std::size_t extra = 0; extra < 6; ++extra) {
      std::string bytes = "\xFF\xFE";
      for (std::size_t i = 0; i < n + extra; ++i) bytes += "\x3C\xD8\xA1\xDC"s;
      expect_same_as_whole_file(bytes, n);
      expect_same_as_whole_file(bytes + "a", n);
      expect_same_as_whole_file("\xFF\xFE" + bytes.substr(4), n);
    }
  }
}

// A 4 GB file that is mostly a hole: only its end is read, and its session header comes from
// its front.
TEST_F(HistoryTail, SparseFourGigabyteFile) {
  const auto path = dir.path() / "big.xml";
  const std::uint64_t size = 4ULL << 30;
  const std::string front = "<session code=\"9\"><general>hdr</general>" + game + "1\">";
  const std::string end = game + "2\">last hand</game></session>";
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ASSERT_EQ(::pwrite(fd, front.data(), front.size(), 0), static_cast<ssize_t>(front.size()));
    const auto at = static_cast<off_t>(size - end.size() - 100);
    ASSERT_EQ(::pwrite(fd, end.data(), end.size(), at), static_cast<ssize_t>(end.size()));
    ::close(fd);
  }
  const std::size_t n = mark_tail_bytes;
  const auto tail = read_history_tail(path, n);
  ASSERT_TRUE(tail.has_value());
  EXPECT_EQ(*tail, front.substr(0, front.size() - game.size() - 3) + end + std::string(100, '\0'));

  // Without the session mark it is the plain tail: NULs stay NULs.
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_EQ(::pwrite(fd, "<nothing", 8, 0), 8);
  ::close(fd);
  const auto plain = read_history_tail(path, n);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->size(), n);
  EXPECT_EQ(plain->substr(n - end.size() - 100), end + std::string(100, '\0'));
}

// The header is kept only when the first game starts within the first n bytes: a longer header is
// not read, and the tail goes alone.
TEST_F(HistoryTail, AHeaderLongerThanTheBudgetIsLeftOut) {
  const std::string bytes =
      "<session>" + std::string(600, 'h') + game + "1\">" + std::string(600, 'g') + game + "2\">x";
  const auto tail = read_history_tail(file(bytes), 512);
  ASSERT_TRUE(tail.has_value());
  EXPECT_EQ(*tail, bytes.substr(bytes.size() - 512));
}
