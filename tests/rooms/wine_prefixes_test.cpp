#include "rooms/wine_prefixes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "rooms/history.h"
#include "rooms/uncovered_rooms.h"
#include "support/eventually.h"
#include "support/process.h"
#include "temp_tree.h"

namespace selvanite::rooms {
namespace {

using testing::TempTree;

// A process that stands for a poker client started with its own environment.
class Client {
 public:
  // Ready once it runs its own program: until then it holds the environment of the test.
  Client(const selv_test::Environment& env, const TempTree& tree)
      : m_process({"/bin/sleep", "60"}, env, tree.at("client.log")) {
    const std::string cmdline = "/proc/" + std::to_string(m_process.pid()) + "/cmdline";
    EXPECT_TRUE(selv_test::eventually(
        [&] {
          std::ifstream file(cmdline, std::ios::binary);
          const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
          return text.starts_with(std::string("/bin/sleep\0", 11));
        },
        std::chrono::seconds(10)));
  }
  [[nodiscard]] std::int32_t pid() const { return m_process.pid(); }

 private:
  selv_test::Process m_process;
};

TEST(WinePrefixes, AProcessRunsInItsWinePrefixElseItsHomesDotWine) {
  TempTree tree;
  const Client launched({{"WINEPREFIX", "/games/launcher/prefix"}, {"HOME", "/home/player"}}, tree);
  const Client plain({{"HOME", "/home/player"}}, tree);
  EXPECT_EQ(wine_prefix_of(launched.pid()), std::filesystem::path("/games/launcher/prefix"));
  EXPECT_EQ(wine_prefix_of(plain.pid()), std::filesystem::path("/home/player/.wine"));
  EXPECT_EQ(wine_prefix_of(0), std::nullopt);
}

TEST(WinePrefixes, HandsAreFoundInEveryProfileOfATablesOwnPrefix) {
  forget_table_processes();
  TempTree tree;
  // A launcher's prefix whose profile is not this program's user, unknown to this process.
  const auto prefix = tree.dir("launcher/prefix");
  const auto alice = tree.dir("launcher/prefix/drive_c/users/steamuser/AppData/Local/PokerStars.FR/HandHistory/alice");
  const auto bob =
      tree.dir("launcher/prefix/drive_c/users/other/AppData/Roaming/winamax/documents/accounts/bob/history");
  EXPECT_TRUE(std::ranges::none_of(history_folders({}), [&](const HistoryFolder& f) { return f.path == alice; }));

  const Client client({{"WINEPREFIX", prefix.string()}}, tree);
  note_table_process(client.pid(), "PokerStars");
  EXPECT_EQ(table_prefixes(), std::vector<std::filesystem::path>{prefix});
  const auto folders = history_folders({});
  const auto listed = [&](const std::filesystem::path& path) {
    return std::ranges::count_if(folders, [&](const HistoryFolder& f) { return f.path == path; });
  };
  EXPECT_EQ(listed(alice), 1);
  EXPECT_EQ(listed(bob), 1);
  forget_table_processes();
}

TEST(WinePrefixes, TheRoomsOfTablesSeenLatelyAreKept) {
  forget_table_processes();
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  note_table_process(1, "Winamax", start);
  note_table_process(1, "Winamax", start + std::chrono::seconds(30));
  note_table_process(2, "iPoker", start);
  EXPECT_EQ(table_rooms_since(start + std::chrono::seconds(20)), std::vector<std::string>{"Winamax"});
  forget_table_processes();
}

struct CoverageCase {
  const char* name;
  std::vector<HistoryFolder> folders;
  std::vector<std::string> uncovered;
};

class Coverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(Coverage, NamesTheRoomsOfOpenTablesWithoutAFolder) {
  EXPECT_EQ(rooms_without_folder({"Winamax", "PokerStars", "iPoker", "Winamax"}, GetParam().folders),
            GetParam().uncovered);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, Coverage,
    ::testing::Values(
        CoverageCase{"none", {}, {"Winamax", "PokerStars", "iPoker"}},
        CoverageCase{
            "found_folders",
            {{"Winamax", "a", "/w", false}, {"PokerStars.FR", "b", "/p", false}, {"PMU Poker", "c", "/i", false}},
            {}},
        CoverageCase{"acr_holds_no_table", {{"ACR", "a", "/acr", false}}, {"Winamax", "PokerStars", "iPoker"}},
        CoverageCase{"custom_folders_by_their_paths",
                     {{"alice", "", "/mnt/PokerStars.FR/HandHistory/alice", true},
                      {"Tables", "", "C:\\Users\\me\\AppData\\Local\\PMU\\data\\x\\History\\Data\\Tables", true}},
                     {"Winamax"}},
        CoverageCase{"a_custom_folder_of_another_room",
                     {{"hands", "", "/mnt/hands", true}},
                     {"Winamax", "PokerStars", "iPoker"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace selvanite::rooms
