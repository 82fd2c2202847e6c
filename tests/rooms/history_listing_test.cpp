#include "rooms/history_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "sync/temp_dir.h"

namespace selvanite::rooms {
namespace {

namespace fixtures = selvanite::testing;

std::vector<std::string> sorted_labels(const std::vector<HistoryFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.label);
  std::sort(out.begin(), out.end());
  return out;
}

const HistoryFile* find_label(const std::vector<HistoryFile>& files, const std::string& label) {
  const auto found = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.label == label; });
  return found == files.end() ? nullptr : &*found;
}

TEST(HistoryListing, WalksAgainOnlyWhenTheFoldersContentsChanged) {
  fixtures::TempDir dir;
  const auto hands = dir.path() / "hands";
  std::filesystem::create_directories(hands / "2024" / "05");
  fixtures::write_file(hands / "a.txt", "a");
  fixtures::write_file(hands / "2024" / "05" / "b.txt", "b");
  fixtures::write_file(hands / "notes.log", "n");
  const std::vector<HistoryFolder> folders{{"hands", "", hands, true}};
  HistoryListing listing(std::chrono::seconds(60));
  EXPECT_EQ(sorted_labels(listing.files(folders)), (std::vector<std::string>{"hands/2024/05/b.txt", "hands/a.txt"}));
  EXPECT_EQ(listing.files(folders).size(), 2u);
  EXPECT_EQ(listing.walks(), 1u) << "nothing changed: the last walk stands";

  // A listed file written or touched is looked at alone; anything else walks again.
  struct Change {
    const char* name;
    std::function<void()> make;
    bool walks;
    std::vector<std::string> after;
  };
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  const Change changes[] = {
      {"a file grows deep down",
       [&] { std::ofstream(hands / "2024" / "05" / "b.txt", std::ios::app) << "more"; },
       false,
       {"hands/2024/05/b.txt", "hands/a.txt"}},
      {"a file is touched",
       [&] { std::filesystem::last_write_time(hands / "a.txt", old_time); },
       false,
       {"hands/2024/05/b.txt", "hands/a.txt"}},
      {"a file the walk left out is written",
       [&] { std::ofstream(hands / "notes.log", std::ios::app) << "n"; },
       true,
       {"hands/2024/05/b.txt", "hands/a.txt"}},
      {"a file comes",
       [&] { fixtures::write_file(hands / "2024" / "c.xml", "c"); },
       true,
       {"hands/2024/05/b.txt", "hands/2024/c.xml", "hands/a.txt"}},
      {"a folder comes, then a file in it",
       [&] {
         std::filesystem::create_directories(hands / "2025");
         fixtures::write_file(hands / "2025" / "d.txt", "d");
       },
       true,
       {"hands/2024/05/b.txt", "hands/2024/c.xml", "hands/2025/d.txt", "hands/a.txt"}},
      {"a file just listed grows",
       [&] { std::ofstream(hands / "2025" / "d.txt", std::ios::app) << "dd"; },
       false,
       {"hands/2024/05/b.txt", "hands/2024/c.xml", "hands/2025/d.txt", "hands/a.txt"}},
      {"a file is renamed",
       [&] { std::filesystem::rename(hands / "2024" / "c.xml", hands / "2024" / "e.xml"); },
       true,
       {"hands/2024/05/b.txt", "hands/2024/e.xml", "hands/2025/d.txt", "hands/a.txt"}},
      {"a file goes",
       [&] { std::filesystem::remove(hands / "a.txt"); },
       true,
       {"hands/2024/05/b.txt", "hands/2024/e.xml", "hands/2025/d.txt"}},
  };
  std::size_t walks = listing.walks();
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    c.make();
    const auto files = listing.files(folders);
    if (c.walks) ++walks;
    EXPECT_EQ(listing.walks(), walks);
    EXPECT_EQ(sorted_labels(files), c.after);
    // Every entry is what a walk of the folders now gives.
    std::vector<HistoryFile> walked;
    walk_history_files(hands, "hands", 0, walked);
    for (const HistoryFile& fresh : walked) {
      const HistoryFile* held = find_label(files, fresh.label);
      ASSERT_NE(held, nullptr) << fresh.label;
      EXPECT_EQ(*held, fresh) << fresh.label;
    }
    (void)listing.files(folders);
    EXPECT_EQ(listing.walks(), walks);
  }
  const HistoryFile* b = find_label(listing.files(folders), "hands/2024/05/b.txt");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->size, 5u) << "the written file's new size, without a walk";

  // Other folders: walked at once.
  const auto more = dir.path() / "more";
  std::filesystem::create_directories(more);
  std::vector<HistoryFolder> other = folders;
  other.push_back({"more", "", more, true});
  (void)listing.files(other);
  EXPECT_EQ(listing.walks(), ++walks);
}

TEST(HistoryListing, AFolderThatCannotBeWatchedIsWalkedEveryTime) {
  fixtures::TempDir dir;
  const std::vector<HistoryFolder> folders{{"gone", "", dir.path() / "gone", true}};
  HistoryListing listing(std::chrono::seconds(60));
  EXPECT_TRUE(listing.files(folders).empty());
  EXPECT_TRUE(listing.files(folders).empty());
  EXPECT_EQ(listing.walks(), 2u);
}

// However quiet the watch, folders where a change may go unreported are walked again after a
// minute; folders where every change is reported are walked only for a change.
TEST(HistoryListing, AQuietFolderIsWalkedAgainOnlyWhereChangesMayGoUnreported) {
  fixtures::TempDir dir;
  const auto hands = dir.path() / "hands";
  std::filesystem::create_directories(hands);
  fixtures::write_file(hands / "a.txt", "a");
  const std::vector<HistoryFolder> folders{{"hands", "", hands, true}};
  auto now = std::chrono::steady_clock::now();
  HistoryListing listing(std::chrono::seconds(60), [&] { return now; });
  (void)listing.files(folders);
  now += std::chrono::seconds(59);
  (void)listing.files(folders);
  EXPECT_EQ(listing.walks(), 1u);
  now += std::chrono::seconds(2);
  (void)listing.files(folders);
  EXPECT_EQ(listing.walks(), reports_every_change(hands) ? 1u : 2u);

  EXPECT_FALSE(reports_every_change("/proc")) << "a file system the listing does not know";
  EXPECT_FALSE(reports_every_change(dir.path() / "gone"));
}

}  // namespace
}  // namespace selvanite::rooms
