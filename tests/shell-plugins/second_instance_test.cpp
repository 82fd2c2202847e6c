// The running instance's answer to a second launch.
#include "main/second_instance.h"

#include <gtest/gtest.h>

#include <optional>

#include "shell/app_core.h"
#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"

namespace {

using shell::Json;
using shell::WindowOp;

shell::WindowOptions window(std::string label) {
  shell::WindowOptions options;
  options.label = std::move(label);
  return options;
}

class SecondInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::Context context;
    context.identifier = "app.tavelrune.tracker";
    context.plugins = Json::parse(R"({"deep-link": {"desktop": {"schemes": ["tavelrune"]}}})");
    m_fake = std::make_shared<shell::testing::FakeApp>(context);
    m_fake->add_window(window("main"));
    m_fake->add_window(window("hud-0123456789abcdef"));
    m_deep_link = shell::make_deep_link();
    ASSERT_TRUE(m_deep_link->start(app()));
    m_fake->add_plugin(typeid(shell::DeepLink), m_deep_link.get());
    // The player minimised and hid the main window.
    ASSERT_TRUE(app().get_window("main")->minimize());
    ASSERT_TRUE(app().get_window("main")->hide());
    m_fake->window("main")->ops.clear();
  }

  [[nodiscard]] shell::AppHandle app() const { return shell::AppHandle(m_fake); }

  std::shared_ptr<shell::testing::FakeApp> m_fake;
  std::unique_ptr<shell::DeepLink> m_deep_link;
};

struct LaunchCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> event_url;
};

TEST_F(SecondInstance, AppliesTheRuleThenBringsTheMainWindowForward) {
  const LaunchCase cases[] = {
      {"no arguments", {"/usr/bin/selvanite"}, std::nullopt},
      {"the start-up entry firing", {"/usr/bin/selvanite", "--minimized"}, std::nullopt},
      {"a link in capitals",
       {"/usr/bin/selvanite", "TAVELRUNE://auth-callback?code=x"},
       "tavelrune://auth-callback?code=x"},
      {"a web address", {"/usr/bin/selvanite", "https://example.com/"}, std::nullopt},
      {"another program's link", {"/usr/bin/selvanite", "otherapp://x"}, std::nullopt},
      {"two arguments", {"/usr/bin/selvanite", "tavelrune://auth-callback?code=x", "more"}, std::nullopt},
      {"an empty list", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    m_fake->clear_emitted();
    m_fake->window("main")->ops.clear();
    ASSERT_TRUE(app().get_window("main")->minimize());
    m_fake->window("main")->ops.clear();

    selvanite::app::on_second_instance(app(), c.args, "/home/player");

    const auto emitted = m_fake->emitted();
    if (c.event_url) {
      ASSERT_EQ(emitted.size(), 1u) << c.name;
      EXPECT_EQ(emitted[0].label, "") << c.name;
      EXPECT_EQ(emitted[0].event, "deep-link://new-url") << c.name;
      EXPECT_EQ(emitted[0].payload, Json::array({*c.event_url})) << c.name;
    } else {
      EXPECT_TRUE(emitted.empty()) << c.name;
    }
    const auto* main = m_fake->window("main");
    EXPECT_EQ(main->ops, (std::vector<WindowOp>{WindowOp::Unminimize, WindowOp::Show, WindowOp::SetFocus})) << c.name;
    EXPECT_FALSE(main->minimized) << c.name;
    EXPECT_TRUE(main->visible) << c.name;
    EXPECT_TRUE(main->focused) << c.name;
    EXPECT_TRUE(m_fake->window("hud-0123456789abcdef")->ops.empty()) << c.name;
  }
}

TEST_F(SecondInstance, ALaunchWithoutALinkKeepsTheCurrentLink) {
  selvanite::app::on_second_instance(app(), {"selvanite", "tavelrune://first"}, "/");
  selvanite::app::on_second_instance(app(), {"selvanite", "--minimized"}, "/");
  selvanite::app::on_second_instance(app(), {"selvanite"}, "/");
  EXPECT_EQ(m_deep_link->current(), "tavelrune://first");
}

TEST_F(SecondInstance, WithoutAMainWindowOnlyTheLinkIsHandled) {
  ASSERT_TRUE(app().get_window("main")->destroy());
  m_fake->fire("main", shell::WindowEventKind::CloseRequested);
  ASSERT_FALSE(m_fake->has_window("main"));
  selvanite::app::on_second_instance(app(), {"selvanite", "tavelrune://x"}, "/");
  ASSERT_EQ(m_fake->emitted().size(), 1u);
  EXPECT_EQ(m_deep_link->current(), "tavelrune://x");
}

TEST(SecondInstanceAlone, WithoutTheDeepLinkPluginTheWindowStillComesForward) {
  auto fake = std::make_shared<shell::testing::FakeApp>();
  fake->add_window(window("main"));
  selvanite::app::on_second_instance(shell::AppHandle(fake), {"selvanite", "tavelrune://x"}, "/");
  EXPECT_TRUE(fake->emitted().empty());
  EXPECT_EQ(fake->window("main")->ops,
            (std::vector<WindowOp>{WindowOp::Unminimize, WindowOp::Show, WindowOp::SetFocus}));
}

}  // namespace
