#include "hud/size_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "sync/temp_dir.h"

namespace selvanite::hud {
namespace {

namespace fixtures = selvanite::testing;

rooms::HistoryFile history_file(const std::filesystem::path& path, std::uint64_t size) {
  return rooms::HistoryFile{path.string(), path.filename().string(), size, 0};
}

TEST(SizeWait, TheFirstFileOfAnotherSizeCountsNotItsTime) {
  fixtures::TempDir dir;
  fixtures::write_file(dir.path() / "a.txt", "abc");
  fixtures::write_file(dir.path() / "b.txt", "abcd");
  const std::vector<rooms::HistoryFile> files{history_file(dir.path() / "gone.txt", 1),
                                              history_file(dir.path() / "a.txt", 3),
                                              history_file(dir.path() / "b.txt", 4)};
  EXPECT_EQ(first_resized(files), std::nullopt) << "a file that cannot be read is passed over";
  std::filesystem::last_write_time(dir.path() / "a.txt", std::filesystem::file_time_type::clock::now());
  EXPECT_EQ(first_resized(files), std::nullopt);
  fixtures::write_file(dir.path() / "b.txt", "ab");
  fixtures::write_file(dir.path() / "a.txt", "abcdef");
  EXPECT_EQ(first_resized(files), 1u);
}

TEST(SizeWait, AGrowingFileEndsTheWaitAtOnce) {
  fixtures::TempDir dir;
  const auto path = dir.path() / "a.txt";
  fixtures::write_file(path, "abc");
  const std::vector<rooms::HistoryFile> files{history_file(path, 3)};
  // Grown before the wait: seen by its first look, whatever the wait's length.
  fixtures::write_file(path, "abcd");
  EXPECT_TRUE(wait_for_resize(files, std::chrono::seconds(5), 2));
  // Grown during the wait: the watch wakes it.
  fixtures::write_file(path, "abc");
  std::thread writer([&] { std::ofstream(path, std::ios::app) << "more"; });
  EXPECT_TRUE(wait_for_resize(files, std::chrono::seconds(5), 2));
  writer.join();
  // Nothing changes: the wait runs out.
  fixtures::write_file(path, "abc");
  EXPECT_FALSE(wait_for_resize(files, std::chrono::milliseconds(250), 0));
  EXPECT_FALSE(wait_for_resize({}, std::chrono::milliseconds(250), 0));
}

}  // namespace
}  // namespace selvanite::hud
