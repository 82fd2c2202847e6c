#include "base/memory_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using selvanite::MemoryFile;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::string text_of(const MemoryFile& file) {
  const auto bytes = file.bytes();
  return bytes ? std::string(bytes->begin(), bytes->end()) : "(unreadable)";
}

TEST(MemoryFile, HoldsReadsAndWritesOutItsBytes) {
  MemoryFile file;
  EXPECT_TRUE(file.empty());
  EXPECT_EQ(text_of(file), "");
  ASSERT_TRUE(file.append(bytes_of("#!/bin/sh\n")));
  ASSERT_TRUE(file.append(bytes_of("")));
  // More than one piece of the reader.
  const std::string big((std::size_t{1} << 20) + 17, 'x');
  ASSERT_TRUE(file.append(bytes_of(big)));
  EXPECT_EQ(file.size(), 10 + big.size());

  std::string pieces;
  std::size_t count = 0;
  ASSERT_TRUE(file.for_each_piece([&](std::span<const std::uint8_t> piece) {
    pieces.append(piece.begin(), piece.end());
    ++count;
  }));
  EXPECT_EQ(pieces, "#!/bin/sh\n" + big);
  EXPECT_EQ(count, 2u);
  ASSERT_TRUE(file.with_view([&](std::span<const std::uint8_t> whole) {
    EXPECT_EQ(std::string(whole.begin(), whole.end()), "#!/bin/sh\n" + big);
  }));

  // Written out whole, at the file's position.
  char name[] = "/tmp/selv-memory-file-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "head:", 5), 5);
  ASSERT_TRUE(file.copy_to(fd));
  EXPECT_EQ(::lseek(fd, 0, SEEK_END), static_cast<off_t>(5 + file.size()));
  ::close(fd);
  ::unlink(name);

  // Moved, never copied: the new owner has it all, the old one nothing.
  MemoryFile moved = std::move(file);
  EXPECT_EQ(moved.size(), 10 + big.size());
  EXPECT_TRUE(file.empty());  // NOLINT(bugprone-use-after-move): a moved-from file is empty
  ASSERT_TRUE(moved.clear());
  EXPECT_EQ(text_of(moved), "");
  ASSERT_TRUE(moved.append(bytes_of("again")));
  EXPECT_EQ(text_of(moved), "again");
  EXPECT_EQ(text_of(*MemoryFile::from(bytes_of("copy"))), "copy");
}

}  // namespace
