#include "sync/sync_status.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "../support/environment.h"
#include "shell/testing/fake_app.h"
#include "temp_dir.h"

using namespace selvanite::sync;
using selvanite::testing::TempDir;
using Clock = std::chrono::system_clock;

namespace {

Clock::time_point at(double unix_seconds) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(unix_seconds)));
}

constexpr double day = 1700006400.0;  // 2023-11-15 00:00:00 UTC

}  // namespace

TEST(SyncStatus, SyncedAgo) {
  struct Case {
    std::optional<double> last_success;
    double now;
    std::optional<std::uint64_t> synced_ago_s;
  };
  const Case cases[] = {
      {std::nullopt, day, std::nullopt},
      {day, day, 0},
      {day, day + 0.9999, 0},
      {day, day + 59.9, 59},
      {day, day + 3600, 3600},
      {day + 3600, day, std::nullopt},  // the clock was set back
      {day, day - 0.001, std::nullopt},
  };
  for (const auto& c : cases) {
    Shared shared;
    if (c.last_success) shared.last_success = at(*c.last_success);
    EXPECT_EQ(status_of(shared, "", {}, at(c.now)).synced_ago_s, c.synced_ago_s) << c.now;
  }
}

TEST(SyncStatus, MarksDeliveredSinceMidnightUtc) {
  struct Case {
    std::vector<double> delivered;
    double now;
    std::uint64_t today;
  };
  const Case cases[] = {
      {{}, day + 100, 0},
      {{day - 1, day, day + 3600}, day + 43200, 2},
      {{day - 0.001}, day + 1, 0},
      {{day + 86399}, day + 86399.5, 1},
      {{day + 86399}, day + 86400, 0},  // midnight passed
      {{day + 86400}, day + 86400, 1},
      {{0.0}, -50.0, 1},  // a clock before 1970 reads 0
  };
  for (const auto& c : cases) {
    Shared shared;
    shared.delivered = c.delivered;
    EXPECT_EQ(status_of(shared, "", {}, at(c.now)).marks_today, c.today) << c.now;
  }
}

TEST(SyncStatus, JsonMembersInOrder) {
  Shared shared;
  shared.token = "";
  shared.busy = true;
  shared.error = "Offline (x)";
  shared.uploads = 3;
  shared.marks = {Mark{"t", 1, 4}, Mark{"u", 2, 5}};
  shared.last_success = at(day);
  shared.save_trouble->note("marks", selvanite::fail("No space left on device"));
  auto status =
      status_of(shared, "https://q.example",
                {{"Winamax", "alice", "/w/alice/history", false}, {"HH", "", "/hh/HH", true}}, at(day + 12.5));
  status.rooms_without_folder = {"PokerStars", "iPoker"};
  EXPECT_EQ(sync_status_json(status),
            R"({"api":"https://q.example","signed_in":true,"folders":[)"
            R"({"room":"Winamax","account":"alice","path":"/w/alice/history","custom":false},)"
            R"({"room":"HH","account":"","path":"/hh/HH","custom":true}],)"
            R"j("synced_ago_s":12,"busy":true,"error":"Offline (x)","marks_today":0,"marks_pending":2,"uploads":3,)j"
            R"("save_error":"Your marked hands could not be saved: the disk is full or read-only. Free some )"
            R"(space; they are saved again on the next change.","rooms_without_folder":["PokerStars","iPoker"]})");

  const auto empty = status_of(Shared{}, "", {}, at(day));
  EXPECT_EQ(sync_status_json(empty),
            R"({"api":"","signed_in":false,"folders":[],"synced_ago_s":null,"busy":false,"error":null,)"
            R"("marks_today":0,"marks_pending":0,"uploads":0,"save_error":null,"rooms_without_folder":[]})");
}

TEST(SyncStatus, FoundFoldersFirstCustomLastNamesMadeValid) {
  selvanite::testing::EmptyWindowsRoots roots;
  std::filesystem::create_directories(roots.root("APPDATA") / "winamax/documents/accounts/alice/history");
  const auto client = roots.root("LOCALAPPDATA") / "Client\xFF";
  std::filesystem::create_directories(client / "data/acct/History/Data/Tables");
  selv_test::set_env("SELVANITE_API", "http://127.0.0.1:9");

  auto core = std::make_shared<shell::testing::FakeApp>();
  const shell::AppHandle app(core);
  Shared shared;
  shared.custom = {"/nowhere/My HH", (client / "data/acct/History/Data/Tables").string()};
  app.manage(std::move(shared));

  const auto status = sync_status(app);
  selv_test::unset_env("SELVANITE_API");
  EXPECT_EQ(status.api, "http://127.0.0.1:9");
  ASSERT_EQ(status.folders.size(), 3u);
  EXPECT_EQ(status.folders[0].room, "Winamax");
  EXPECT_EQ(status.folders[0].account, "alice");
  EXPECT_EQ(status.folders[1].room, "Client\xEF\xBF\xBD");
  EXPECT_EQ(status.folders[1].account, "acct");
  EXPECT_TRUE(status.folders[1].path.find("Client\xEF\xBF\xBD") != std::string::npos);
  EXPECT_FALSE(status.folders[1].custom);
  // A custom folder is listed whether or not it exists; one equal to a found folder is not repeated.
  EXPECT_EQ(status.folders[2].room, "My HH");
  EXPECT_EQ(status.folders[2].account, "");
  EXPECT_EQ(status.folders[2].path, "/nowhere/My HH");
  EXPECT_TRUE(status.folders[2].custom);
  EXPECT_NE(sync_status_json(status).find("Client\xEF\xBF\xBD"), std::string::npos);
}

TEST(SyncStatus, CustomFoldersListedOnceAndAsGiven) {
  selvanite::testing::EmptyWindowsRoots roots;
  auto core = std::make_shared<shell::testing::FakeApp>();
  const shell::AppHandle app(core);
  Shared shared;
  const std::string with_nul("/hh/M\xC3\xBC\0ller", 12);
  shared.custom = {"/x/a", "/x//a/", "/x/b", with_nul, "/x/./a", "/x/b/"};
  app.manage(std::move(shared));

  const auto status = sync_status(app);
  std::vector<std::string> paths;
  for (const auto& folder : status.folders) paths.push_back(folder.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/x/a", "/x/b", with_nul}));
  // A NUL is text: shown and kept as given, beside non-ASCII letters.
  EXPECT_EQ(status.folders[2].room, std::string("M\xC3\xBC\0ller", 8));
  EXPECT_NE(sync_status_json(status).find(R"("path":"/hh/M)"
                                          "\xC3\xBC"
                                          R"(\u0000ller")"),
            std::string::npos);
}
