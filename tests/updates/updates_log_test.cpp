#include "updates/updates_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "updates/updates_paths.h"

namespace fs = std::filesystem;
using namespace selvanite::updates;
using Clock = std::chrono::system_clock;

namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "selv-updates-XXXXXX").string();
    m_path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(m_path); }
  [[nodiscard]] const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Clock::time_point at(double unix_seconds) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(unix_seconds)));
}

}  // namespace

TEST(UpdatesPathsCell, KeepsTheFirstValue) {
  UpdatesPathsCell cell;
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_TRUE(cell.set({"/a/updates.log", "tavelrune-update"}));
  EXPECT_FALSE(cell.set({"/b/updates.log", "other"}));
  ASSERT_NE(cell.get(), nullptr);
  EXPECT_EQ(cell.get()->log_file, fs::path("/a/updates.log"));
  EXPECT_EQ(cell.get()->installer_stem, "tavelrune-update");
}

TEST(UpdatesLog, SecondsOfTheClock) {
  struct Case {
    double clock;
    long long seconds;
  };
  const Case cases[] = {
      {1700000000.9, 1700000000}, {0.0, 0}, {0.5, 0}, {-5.5, 0}, {-86400.0 * 365, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(whole_unix_seconds(at(c.clock)), c.seconds) << c.clock;
}

TEST(UpdatesLog, WritesStandardErrorAndAppendsToTheFile) {
  TempDir dir;
  const fs::path file = dir.path() / "updates.log";
  struct Case {
    std::string message;
    double clock;
    std::string file_line;
    std::string as_written;  // the message as both lines carry it
  };
  // A message from the release server cannot end its line and forge another.
  const Case cases[] = {
      {"checking", 1700000000.25, "1700000000 checking\n", "checking"},
      {"0.1.4\nforged 1 line", 1700000001.0, "1700000001 0.1.4\\nforged 1 line\n", "0.1.4\\nforged 1 line"},
      {"a\rb\tc\x1b[2J\x7f\u0085", 1700000001.0, "1700000001 a\\rb\\tc\\u001b[2J\\u007f\\u0085\n",
       "a\\rb\\tc\\u001b[2J\\u007f\\u0085"},
      {"0.1.4\u2028forged\u2029line", 1700000001.0, "1700000001 0.1.4\\u2028forged\\u2029line\n",
       "0.1.4\\u2028forged\\u2029line"},
      {"", 1700000002.0, "1700000002 \n", ""},
      {"before 1970", -10.0, "0 before 1970\n", "before 1970"},
  };
  std::string expected_file;
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    write_update_log(c.message, file, at(c.clock));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[updates] " + c.as_written + "\n");
    expected_file += c.file_line;
    EXPECT_EQ(read_all(file), expected_file);
  }
}

TEST(UpdatesLog, WithoutPathsOrFolderOnlyStandardError) {
  TempDir dir;
  const fs::path missing_folder = dir.path() / "logs";
  const fs::path cases[] = {fs::path(), missing_folder / "updates.log"};
  for (const auto& file : cases) {
    testing::internal::CaptureStderr();
    write_update_log("hello", file, Clock::now());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[updates] hello\n");
  }
  EXPECT_FALSE(fs::exists(missing_folder));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}
