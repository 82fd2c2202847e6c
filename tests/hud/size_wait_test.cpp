#include "hud/size_wait.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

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

// One wait after another on the same files, the watches kept between them.
TEST(SizeWait, KeptWatchesSeeWhatChangedBetweenWaits) {
  fixtures::TempDir dir;
  const auto path = dir.path() / "a.txt";
  fixtures::write_file(path, "abc");
  ResizeWait wait;
  std::vector<rooms::HistoryFile> files{history_file(path, 3)};
  EXPECT_FALSE(wait.wait(files, std::chrono::milliseconds(100), 1));
  // Grown between two waits.
  std::ofstream(path, std::ios::app) << "d";
  EXPECT_TRUE(wait.wait(files, std::chrono::seconds(5), 2));
  files[0].size = 4;
  // Touched only, then grown during the wait.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(path, std::ios::app) << "e";
  });
  EXPECT_TRUE(wait.wait(files, std::chrono::seconds(5), 2));
  writer.join();
  files[0].size = 5;
  EXPECT_FALSE(wait.wait(files, std::chrono::milliseconds(100), 1));
  // Removed and written anew: the new file is the one watched from then on.
  std::filesystem::remove(path);
  fixtures::write_file(path, "abcde");
  EXPECT_FALSE(wait.wait(files, std::chrono::milliseconds(200), 2));
  std::thread grower([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(path, std::ios::app) << "f";
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(wait.wait(files, std::chrono::seconds(5), 2));
  grower.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "woken by the watch, not the time";
  // Other files: watched anew.
  const auto other = dir.path() / "b.txt";
  fixtures::write_file(other, "ab");
  EXPECT_TRUE(wait.wait({history_file(other, 1)}, std::chrono::seconds(5), 2));
}

// A descriptor of the caller's that turns readable (an answer came) ends the wait at once, with
// files watched, with files that cannot be watched, and with none.
TEST(SizeWait, TheCallersDescriptorEndsTheWait) {
  fixtures::TempDir dir;
  const auto path = dir.path() / "a.txt";
  fixtures::write_file(path, "abc");
  const int ready = ::eventfd(1, EFD_CLOEXEC);
  ASSERT_GE(ready, 0);
  const std::vector<std::vector<rooms::HistoryFile>> lists{
      {history_file(path, 3)}, {history_file(dir.path() / "gone.txt", 1)}, {}};
  for (const auto& files : lists) {
    SCOPED_TRACE(files.empty() ? "none" : files[0].path);
    ResizeWait wait;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait.wait(files, std::chrono::seconds(20), 8, ready));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "woken, not timed out";
  }
  ::close(ready);
}

}  // namespace
}  // namespace selvanite::hud
