#include "gtk/app_dirs.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using shell::gtk::EnvLookup;

EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values](std::string_view name) -> std::optional<std::string> {
    auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

struct Case {
  std::map<std::string, std::string> env;
  std::string data;  // "" for the error
  std::string logs;
};

TEST(AppDirs, FollowTheXdgBaseDirectoriesThenHome) {
  const std::vector<Case> cases{
      {{{"XDG_DATA_HOME", "/x/data"}, {"XDG_STATE_HOME", "/x/state"}, {"HOME", "/h"}},
       "/x/data/app.id",
       "/x/state/app.id/logs"},
      {{{"HOME", "/h"}}, "/h/.local/share/app.id", "/h/.local/state/app.id/logs"},
      // Empty or relative values are ignored, as the XDG rules say.
      {{{"XDG_DATA_HOME", ""}, {"XDG_STATE_HOME", "rel"}, {"HOME", "/h"}},
       "/h/.local/share/app.id",
       "/h/.local/state/app.id/logs"},
      {{{"XDG_DATA_HOME", "/x/data"}}, "/x/data/app.id", ""},
      {{}, "", ""},
      {{{"HOME", "relative"}}, "", ""},
  };
  for (const Case& c : cases) {
    const auto env = env_of(c.env);
    const auto data = shell::gtk::app_data_dir("app.id", env);
    const auto logs = shell::gtk::app_log_dir("app.id", env);
    if (c.data.empty()) {
      ASSERT_FALSE(data);
      EXPECT_EQ(data.error().text, "unknown path");
    } else {
      ASSERT_TRUE(data);
      EXPECT_EQ(data->string(), c.data);
    }
    if (c.logs.empty()) {
      ASSERT_FALSE(logs);
      EXPECT_EQ(logs.error().text, "unknown path");
    } else {
      ASSERT_TRUE(logs);
      EXPECT_EQ(logs->string(), c.logs);
    }
  }
}

TEST(AppDirs, WebViewStorageLivesInTheDataFolder) {
  const auto dir = shell::gtk::webview_data_dir("app.id", env_of({{"HOME", "/h"}}));
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->string(), "/h/.local/share/app.id/webview");
  EXPECT_FALSE(shell::gtk::webview_data_dir("app.id", env_of({})));
}

}  // namespace
