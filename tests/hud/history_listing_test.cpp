#include "hud/history_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "sync/temp_dir.h"

namespace selvanite::hud {
namespace {

namespace fixtures = selvanite::testing;

std::vector<std::string> labels(const std::vector<rooms::HistoryFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.label);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(HistoryListing, WalksAgainOnlyWhenSomethingUnderTheFoldersChanged) {
  fixtures::TempDir dir;
  const auto hands = dir.path() / "hands";
  std::filesystem::create_directories(hands / "2024" / "05");
  fixtures::write_file(hands / "a.txt", "a");
  fixtures::write_file(hands / "2024" / "05" / "b.txt", "b");
  const std::vector<rooms::HistoryFolder> folders{{"hands", "", hands, true}};
  HistoryListing listing;
  EXPECT_EQ(labels(listing.files(folders)), (std::vector<std::string>{"hands/2024/05/b.txt", "hands/a.txt"}));
  EXPECT_EQ(listing.files(folders).size(), 2u);
  EXPECT_EQ(listing.walks(), 1u) << "nothing changed: the last walk stands";

  struct Change {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> after;
  };
  const Change changes[] = {
      {"a file grows deep down",
       [&] { std::ofstream(hands / "2024" / "05" / "b.txt", std::ios::app) << "more"; },
       {"hands/2024/05/b.txt", "hands/a.txt"}},
      {"a file is touched",
       [&] { std::filesystem::last_write_time(hands / "a.txt", std::filesystem::file_time_type::clock::now()); },
       {"hands/2024/05/b.txt", "hands/a.txt"}},
      {"a file comes",
       [&] { fixtures::write_file(hands / "2024" / "c.xml", "c"); },
       {"hands/2024/05/b.txt", "hands/2024/c.xml", "hands/a.txt"}},
      {"a folder comes, then a file in it",
       [&] {
         std::filesystem::create_directories(hands / "2025");
         fixtures::write_file(hands / "2025" / "d.txt", "d");
       },
       {"hands/2024/05/b.txt", "hands/2024/c.xml", "hands/2025/d.txt", "hands/a.txt"}},
      {"a file goes",
       [&] { std::filesystem::remove(hands / "a.txt"); },
       {"hands/2024/05/b.txt", "hands/2024/c.xml", "hands/2025/d.txt"}},
  };
  std::size_t walks = listing.walks();
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    c.make();
    const auto files = listing.files(folders);
    EXPECT_EQ(listing.walks(), ++walks);
    EXPECT_EQ(labels(files), c.after);
    (void)listing.files(folders);
    EXPECT_EQ(listing.walks(), walks);
  }
  const auto& sized = listing.files(folders);
  const auto b =
      std::find_if(sized.begin(), sized.end(), [](const auto& f) { return f.label == "hands/2024/05/b.txt"; });
  ASSERT_NE(b, sized.end());
  EXPECT_EQ(b->size, 5u) << "the sizes are the walk's own";

  // Other folders: walked at once.
  const auto more = dir.path() / "more";
  std::filesystem::create_directories(more);
  std::vector<rooms::HistoryFolder> other = folders;
  other.push_back({"more", "", more, true});
  (void)listing.files(other);
  EXPECT_EQ(listing.walks(), ++walks);
}

TEST(HistoryListing, AFolderThatCannotBeWatchedIsWalkedEveryTime) {
  fixtures::TempDir dir;
  const std::vector<rooms::HistoryFolder> folders{{"gone", "", dir.path() / "gone", true}};
  HistoryListing listing;
  EXPECT_TRUE(listing.files(folders).empty());
  EXPECT_TRUE(listing.files(folders).empty());
  EXPECT_EQ(listing.walks(), 2u);
}

}  // namespace
}  // namespace selvanite::hud
