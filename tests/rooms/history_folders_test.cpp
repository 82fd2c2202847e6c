#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "rooms/history.h"
#include "temp_tree.h"

namespace selvanite::rooms {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

struct Found {
  std::string room;
  std::string account;
  fs::path path;
  bool custom = false;
  bool operator==(const Found&) const = default;
};

std::vector<Found> found(const std::vector<HistoryFolder>& folders) {
  std::vector<Found> out;
  for (const auto& f : folders) out.push_back({f.room, f.account, f.path, f.custom});
  return out;
}

std::string text_of(const std::vector<HistoryFolder>& folders) {
  std::string out;
  for (const auto& f : folders) out += f.room + "|" + f.account + "|" + f.path.string() + "\n";
  return out;
}

WindowsRoots roots_in(const TempTree& t) { return {t.at("Roaming"), t.at("Local"), t.at("profile"), t.at("c")}; }

TEST(HistoryFolders, FindsEveryRoomInOrder) {
  TempTree t;
  t.dir("Roaming/winamax/documents/accounts/bob/history");
  t.dir("Roaming/winamax/documents/accounts/Alice/history");
  t.dir("Roaming/winamax/documents/accounts/carol");
  t.file("Roaming/winamax/documents/accounts/notes.txt");
  t.link("profile/Documents", t.dir("home-documents"));
  t.dir("home-documents/Winamax Poker/accounts/dave/history");
  t.dir("Local/PokerStars/HandHistory/a");
  t.dir("Local/PokerStars/HandHistory/B");
  t.link("Local/PokerStars/HandHistory/linked", t.dir("elsewhere"));
  t.dir("Local/PokerStars.FR/HandHistory/x");
  t.dir("Local/pokerstars/data/acc/History/Data/Tables");
  t.dir("Local/pokerstars/HandHistory/ignored");
  t.dir("Local/PMU/data/p1/History/Data/Tables");
  t.dir("Local/PMU/data/p2/History/Data");
  t.dir("Local/Zz/other");
  t.dir("c/ACR Poker/handHistory/acr1");

  const std::vector<Found> expected{
      {"Winamax", "Alice", t.at("Roaming/winamax/documents/accounts/Alice/history")},
      {"Winamax", "bob", t.at("Roaming/winamax/documents/accounts/bob/history")},
      {"Winamax", "dave", t.at("profile/Documents/Winamax Poker/accounts/dave/history")},
      {"PMU", "p1", t.at("Local/PMU/data/p1/History/Data/Tables")},
      {"PokerStars", "B", t.at("Local/PokerStars/HandHistory/B")},
      {"PokerStars", "a", t.at("Local/PokerStars/HandHistory/a")},
      {"PokerStars", "linked", t.at("Local/PokerStars/HandHistory/linked")},
      {"PokerStars.FR", "x", t.at("Local/PokerStars.FR/HandHistory/x")},
      {"pokerstars", "acc", t.at("Local/pokerstars/data/acc/History/Data/Tables")},
      {"ACR", "acr1", t.at("c/ACR Poker/handHistory/acr1")},
  };
  EXPECT_EQ(found(history_folders(roots_in(t), {})), expected);
}

TEST(HistoryFolders, MatchesTheFixedFolderNamesWithoutRegardToCase) {
  TempTree t;
  t.dir("Roaming/WinAmax/Documents/ACCOUNTS/bob/History");
  t.dir("Local/Client/DATA/acc/history/data/tables");
  t.dir("Local/PokerStarsX/handhistory/s");
  t.dir("c/acr poker/HANDHISTORY/z");
  const std::vector<Found> expected{
      {"Winamax", "bob", t.at("Roaming/WinAmax/Documents/ACCOUNTS/bob/History")},
      {"Client", "acc", t.at("Local/Client/DATA/acc/history/data/tables")},
      {"PokerStarsX", "s", t.at("Local/PokerStarsX/handhistory/s")},
      {"ACR", "z", t.at("c/acr poker/HANDHISTORY/z")},
  };
  EXPECT_EQ(found(history_folders(roots_in(t), {})), expected);
}

TEST(HistoryFolders, PrefersTheExactName) {
  TempTree t;
  t.dir("Roaming/Winamax/documents/accounts/upper/history");
  t.dir("Roaming/winamax/documents/accounts/exact/history");
  const auto folders = history_folders(roots_in(t), {});
  ASSERT_EQ(folders.size(), 1U);
  EXPECT_EQ(folders[0].account, "exact");
}

TEST(HistoryFolders, AddsCustomFoldersUnlessAlreadyListed) {
  TempTree t;
  t.dir("Local/PokerStars/HandHistory/a");
  t.dir("Local/PokerStars/HandHistory/b");
  const std::string a = t.at("Local/PokerStars/HandHistory/a").string();
  std::string b_backslashed = t.at("Local/PokerStars/HandHistory/b").string();
  std::ranges::replace(b_backslashed, '/', '\\');
  std::string a_other_case = a;
  a_other_case.replace(a.find("/Local/"), 7, "/local/");

  const std::vector<std::string> custom{
      a + "/", b_backslashed, a + "//.", a_other_case, "/nonexistent/hands", "/nonexistent//hands/", "C:\\", "/"};
  const std::vector<Found> expected{
      {"PokerStars", "a", t.at("Local/PokerStars/HandHistory/a")},
      {"PokerStars", "b", t.at("Local/PokerStars/HandHistory/b")},
      {"a", "", a_other_case, true},
      {"hands", "", "/nonexistent/hands", true},
      {"", "", "C:\\", true},
      {"", "", "/", true},
  };
  EXPECT_EQ(found(history_folders(roots_in(t), custom)), expected);
}

TEST(HistoryFolders, UnsetRootsGiveOnlyTheCustomFolders) {
  const auto folders = history_folders(WindowsRoots{}, {"/x/y"});
  ASSERT_EQ(folders.size(), 1U);
  EXPECT_EQ(folders[0].room, "y");
  EXPECT_TRUE(folders[0].custom);
}

TEST(HistoryFolders, NamesThatAreNotUtf8ReadAsReplacementCharacters) {
  TempTree t;
  t.dir("Local/Poker\xFF/data/acc\xFE/History/Data/Tables");
  const auto folders = history_folders(roots_in(t), {});
  ASSERT_EQ(folders.size(), 1U);
  EXPECT_EQ(folders[0].room, "Poker\xEF\xBF\xBD");
  EXPECT_EQ(folders[0].account, "acc\xEF\xBF\xBD");
  EXPECT_EQ(folders[0].path, t.at("Local/Poker\xFF/data/acc\xFE/History/Data/Tables"));
}

TEST(HistoryFolders, AnUnreadableFolderContributesNothing) {
  TempTree t;
  t.dir("Local/Locked/data/acc/History/Data/Tables");
  t.dir("Local/PMU/data/p1/History/Data/Tables");
  chmod(t.at("Local/Locked").c_str(), 0);
  const auto roots = roots_in(t);
  const std::string listed = testing::run_unprivileged([&] { return text_of(history_folders(roots, {})); });
  EXPECT_EQ(listed, "PMU|p1|" + t.at("Local/PMU/data/p1/History/Data/Tables").string() + "\n");
}

TEST(ListSubdirs, SortsByBytesAndFollowsLinks) {
  TempTree t;
  for (const auto* name : {"b", "a", "B", "\xC3\xA9", "A1"}) t.dir(std::string("top/") + name);
  t.file("top/file");
  t.link("top/link", t.dir("target"));
  t.link("top/dangling", t.at("none"));
  const std::vector<fs::path> expected{t.at("top/A1"), t.at("top/B"),    t.at("top/a"),
                                       t.at("top/b"),  t.at("top/link"), t.at("top/\xC3\xA9")};
  EXPECT_EQ(list_subdirs(t.at("top")), expected);
  EXPECT_TRUE(list_subdirs(t.at("missing")).empty());
  EXPECT_TRUE(list_subdirs(t.at("top/file")).empty());
}

TEST(AddHistoryFolder, AddsExistingDirectoriesOnce) {
  TempTree t;
  t.dir("d");
  t.file("f");
  std::vector<HistoryFolder> folders;
  add_history_folder(folders, "R", "a", t.at("d"));
  add_history_folder(folders, "R", "b", t.at("d").string() + "/");
  add_history_folder(folders, "R", "c", t.at("f"));
  add_history_folder(folders, "R", "d", t.at("missing"));
  ASSERT_EQ(folders.size(), 1U);
  EXPECT_EQ(folders[0], (HistoryFolder{"R", "a", t.at("d"), false}));
}

TEST(FolderLabel, IsRoomAndAccount) {
  EXPECT_EQ(folder_label({"Winamax", "alice", "/x", false}), "Winamax/alice");
  EXPECT_EQ(folder_label({"hands", "", "/x", true}), "hands");
  EXPECT_EQ(folder_label({"", "", "C:\\", true}), "");
}

}  // namespace
}  // namespace selvanite::rooms
