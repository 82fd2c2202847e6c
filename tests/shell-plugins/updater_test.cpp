// The update plugin keeps the "updater" settings for the update flow.
#include <gtest/gtest.h>

#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"

namespace {

TEST(Updater, HoldsEndpointsAndKey) {
  struct Case {
    const char* plugins;
    std::vector<std::string> endpoints;
    std::string pubkey;
  };
  const Case cases[] = {
      {R"({"updater": {"endpoints": ["https://r.example/releases/{{target}}/{{arch}}/latest.json"],
           "pubkey": "dW50cnVzdGVk"}})",
       {"https://r.example/releases/{{target}}/{{arch}}/latest.json"},
       "dW50cnVzdGVk"},
      {R"({"updater": {"endpoints": [1, "a"], "pubkey": 5}})", {"a"}, ""},
      {R"({"updater": []})", {}, ""},
      {R"({})", {}, ""},
  };
  for (const auto& c : cases) {
    shell::Context context;
    context.plugins = shell::Json::parse(c.plugins);
    auto fake = std::make_shared<shell::testing::FakeApp>(context);
    auto updater = shell::make_updater();
    ASSERT_TRUE(updater->start(shell::AppHandle(fake))) << c.plugins;
    EXPECT_EQ(updater->endpoints(), c.endpoints) << c.plugins;
    EXPECT_EQ(updater->pubkey(), c.pubkey) << c.plugins;
  }
}

}  // namespace
