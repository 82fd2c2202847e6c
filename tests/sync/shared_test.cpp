#include "sync/shared.h"

#include <gtest/gtest.h>

#include <memory>

#include "shell/testing/fake_app.h"
#include "temp_dir.h"

using namespace selvanite::sync;
using selvanite::testing::read_file;
using selvanite::testing::TempDir;

TEST(Session, OnlySigningInAsksForAnUpload) {
  using Token = std::optional<std::string>;
  struct Case {
    const char* name;
    std::vector<Token> tokens;
    std::vector<bool> requests;  // whether each call asked for an upload
  };
  const Case cases[] = {
      {"sign in", {"a"}, {true}},
      {"sign in, out, in again", {"a", std::nullopt, "b"}, {true, false, true}},
      {"a second token", {"a", "b"}, {true, false}},
      {"the same token again", {"a", "a"}, {true, false}},
      {"an empty token counts", {""}, {true}},
      {"none to none", {std::nullopt, std::nullopt}, {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shared shared;
    std::vector<bool> requests;
    for (const auto& token : c.tokens) {
      shared.sync_now = false;
      set_session(shared, token);
      requests.push_back(shared.sync_now);
      EXPECT_EQ(shared.token, token);
    }
    EXPECT_EQ(requests, c.requests);
  }
}

TEST(Session, AFlagAlreadySetStaysSet) {
  Shared shared;
  shared.token = "a";
  shared.sync_now = true;
  set_session(shared, std::nullopt);
  EXPECT_TRUE(shared.sync_now);
  request_sync(shared);
  request_sync(shared);
  EXPECT_TRUE(shared.sync_now);
}

TEST(CustomFolders, EditByExactText) {
  using List = std::vector<std::string>;
  struct Case {
    const char* name;
    List before;
    std::string folder;
    bool add;
    List after;
    bool sync_now;
  };
  const Case cases[] = {
      {"add a new folder", {"D:\\HH"}, "E:\\X", true, {"D:\\HH", "E:\\X"}, true},
      {"add moves an existing folder to the end", {"a", "b", "c"}, "a", true, {"b", "c", "a"}, true},
      {"add removes duplicates", {"a", "b", "a"}, "a", true, {"b", "a"}, true},
      {"a trailing separator is another folder", {"D:\\HH"}, "D:\\HH\\", true, {"D:\\HH", "D:\\HH\\"}, true},
      {"letter case counts", {"D:\\HH"}, "d:\\hh", false, {"D:\\HH"}, false},
      {"remove every copy", {"a", "b", "a"}, "a", false, {"b"}, false},
      {"remove what is not listed", {"a"}, "z", false, {"a"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shared shared;
    shared.custom = c.before;
    edit_custom_folders(shared, c.folder, c.add);
    EXPECT_EQ(shared.custom, c.after);
    EXPECT_EQ(shared.sync_now, c.sync_now);
  }
}

TEST(CustomFolders, EveryEditSavesTheStateFile) {
  TempDir dir;
  auto core = std::make_shared<shell::testing::FakeApp>();
  const shell::AppHandle app(core);
  Shared initial;
  initial.state_path = dir.path() / "state.json";
  initial.sent["/hh/a.txt"] = {1, 2};
  app.manage(std::move(initial));

  set_custom_folder(app, "/hh", true);
  EXPECT_EQ(read_file(dir.path() / "state.json"), R"({"custom":["/hh"],"sent":{"/hh/a.txt":[1,2]}})");
  EXPECT_TRUE(lock_shared(app)->sync_now);

  lock_shared(app)->sync_now = false;
  std::filesystem::remove(dir.path() / "state.json");
  set_custom_folder(app, "/not-listed", false);
  EXPECT_EQ(read_file(dir.path() / "state.json"), R"({"custom":["/hh"],"sent":{"/hh/a.txt":[1,2]}})");
  EXPECT_FALSE(lock_shared(app)->sync_now);

  set_custom_folder(app, "/hh", false);
  EXPECT_EQ(read_file(dir.path() / "state.json"), R"({"custom":[],"sent":{"/hh/a.txt":[1,2]}})");
}
