// The deep-link rule, the schemes of the settings, and the plugin's current link.
#include <gtest/gtest.h>

#include <optional>

#include "plugin_call.h"
#include "plugins/deep_link_rule.h"
#include "scratch_folder.h"
#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"

namespace {

using shell::Json;

struct RuleCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> link;  // normalised as Node's URL writes it
};

TEST(DeepLinkRule, Table) {
  const std::vector<std::string> schemes{"tavelrune"};
  const RuleCase cases[] = {
      {"no arguments at all", {}, std::nullopt},
      {"program path only", {"/usr/bin/selvanite"}, std::nullopt},
      {"--minimized is not a URL", {"selvanite", "--minimized"}, std::nullopt},
      {"a link of the scheme", {"selvanite", "tavelrune://auth-callback?code=x"}, "tavelrune://auth-callback?code=x"},
      {"capital scheme matches, written lower case", {"selvanite", "TAVELRUNE://Auth"}, "tavelrune://Auth"},
      {"normalised path", {"selvanite", "  tavelrune://h/a/../b/./c\n"}, "tavelrune://h/b/c"},
      {"opaque link", {"selvanite", "tavelrune:opaque"}, "tavelrune:opaque"},
      {"percent-encoded on the way", {"selvanite", "tavelrune://x/ä?ö#ü"}, "tavelrune://x/%C3%A4?%C3%B6#%C3%BC"},
      {"a web address", {"selvanite", "https://example.com/"}, std::nullopt},
      {"another program's scheme", {"selvanite", "otherapp://auth-callback?code=x"}, std::nullopt},
      {"a longer scheme is another scheme", {"selvanite", "tavelrune2://x"}, std::nullopt},
      {"not parseable", {"selvanite", "tavelrune://a b/"}, std::nullopt},
      {"empty argument", {"selvanite", ""}, std::nullopt},
      {"two arguments, first a link", {"selvanite", "tavelrune://a", "x"}, std::nullopt},
      {"two arguments, second a link", {"selvanite", "--minimized", "tavelrune://a"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::plugins::deep_link_of(c.args, schemes), c.link) << c.name;
  }
}

TEST(DeepLinkRule, EverySchemeOfEveryGroupCounts) {
  struct SettingsCase {
    const char* settings;
    std::vector<std::string> schemes;
  };
  const SettingsCase cases[] = {
      {R"({"desktop": {"schemes": ["tavelrune"]}})", {"tavelrune"}},
      {R"({"desktop": {"schemes": "tavelrune"}})", {"tavelrune"}},
      {R"({"desktop": [{"schemes": ["a", "b"]}, {"schemes": "c"}, 7]})", {"a", "b", "c"}},
      {R"({"desktop": {"schemes": [1, "x", null]}})", {"x"}},
      {R"({"desktop": 5})", {}},
      {R"({"mobile": {"schemes": ["x"]}})", {}},
      {R"({})", {}},
      {R"(null)", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::plugins::deep_link_schemes(Json::parse(c.settings)), c.schemes) << c.settings;
  }
  const std::vector<std::string> several{"a", "tavelrune"};
  EXPECT_EQ(shell::plugins::deep_link_of(std::vector<std::string>{"p", "tavelrune://x"}, several), "tavelrune://x");
}

shell::Context deep_link_context() {
  shell::Context context;
  context.product_name = "Tavelrune";
  context.identifier = "app.tavelrune.tracker";
  context.plugins = Json::parse(R"({"deep-link": {"desktop": {"schemes": ["tavelrune"]}}})");
  return context;
}

TEST(DeepLinkPlugin, ALinkThatStartedTheProgramIsCurrentBeforeThePageAsks) {
  auto fake = std::make_shared<shell::testing::FakeApp>(
      deep_link_context(), std::vector<std::string>{"selvanite", "TAVELRUNE://auth-callback?code=x"});
  const shell::AppHandle app(fake);
  auto deep_link = shell::make_deep_link();
  ASSERT_TRUE(deep_link->start(app));
  EXPECT_EQ(deep_link->schemes(), std::vector<std::string>{"tavelrune"});
  EXPECT_EQ(deep_link->current(), "tavelrune://auth-callback?code=x");

  plugins_test::CallRecorder calls;
  ASSERT_TRUE(calls.call(*deep_link, app, "get_current", Json::object()));
  ASSERT_TRUE(calls.last()->ok);
  EXPECT_EQ(calls.last()->value, Json::array({"tavelrune://auth-callback?code=x"}));
  EXPECT_FALSE(calls.call(*deep_link, app, "unknown", Json::object()));
}

TEST(DeepLinkPlugin, NoLinkAnswersNullAndALaterLinkReplacesAndIsSent) {
  auto fake = std::make_shared<shell::testing::FakeApp>(deep_link_context(),
                                                        std::vector<std::string>{"selvanite", "--minimized"});
  const shell::AppHandle app(fake);
  auto deep_link = shell::make_deep_link();
  ASSERT_TRUE(deep_link->start(app));
  EXPECT_EQ(deep_link->current(), std::nullopt);
  EXPECT_TRUE(fake->emitted().empty());
  plugins_test::CallRecorder calls;
  ASSERT_TRUE(calls.call(*deep_link, app, "get_current", Json::object()));
  EXPECT_EQ(calls.last()->value, nullptr);

  deep_link->apply_rule({"selvanite", "tavelrune://first"});
  deep_link->apply_rule({"selvanite", "https://not-ours.example/"});
  deep_link->apply_rule({"selvanite", "tavelrune://second/x/../y"});
  EXPECT_EQ(deep_link->current(), "tavelrune://second/y");
  const auto emitted = fake->emitted();
  ASSERT_EQ(emitted.size(), 2u);
  for (const auto& event : emitted) {
    EXPECT_EQ(event.label, "");  // every window
    EXPECT_EQ(event.event, "deep-link://new-url");
  }
  EXPECT_EQ(emitted[0].payload, Json::array({"tavelrune://first"}));
  EXPECT_EQ(emitted[1].payload, Json::array({"tavelrune://second/y"}));
}

TEST(DeepLinkPlugin, WithoutSettingsNothingIsALink) {
  auto fake = std::make_shared<shell::testing::FakeApp>(shell::Context{},
                                                        std::vector<std::string>{"selvanite", "tavelrune://x"});
  auto deep_link = shell::make_deep_link();
  ASSERT_TRUE(deep_link->start(shell::AppHandle(fake)));
  EXPECT_EQ(deep_link->current(), std::nullopt);
}

TEST(DeepLinkPlugin, RegistersTheConfiguredSchemeForTheUser) {
  plugins_test::ScratchFolder folder;
  folder.use_as_xdg_home();
  auto deep_link = shell::make_deep_link();
  EXPECT_FALSE(deep_link->register_scheme("tavelrune").has_value());  // not started

  auto fake = std::make_shared<shell::testing::FakeApp>(deep_link_context());
  ASSERT_TRUE(deep_link->start(shell::AppHandle(fake)));
  ASSERT_TRUE(deep_link->register_scheme("tavelrune"));
  const std::string entry =
      plugins_test::read_text(folder.path() / "data/applications/app.tavelrune.tracker-handler.desktop");
  EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/tavelrune;\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec="), std::string::npos) << entry;
  EXPECT_NE(entry.find(" %u\n"), std::string::npos) << entry;
  EXPECT_EQ(plugins_test::read_text(folder.path() / "config/mimeapps.list"),
            "[Default Applications]\n"
            "x-scheme-handler/tavelrune=app.tavelrune.tracker-handler.desktop;\n");
}

}  // namespace
