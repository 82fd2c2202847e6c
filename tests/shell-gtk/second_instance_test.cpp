#include "main/second_instance.h"

#include <gtest/gtest.h>

#include "shell/plugins.h"
#include "shell/testing/fake_app.h"

namespace {

using shell::WindowOp;

shell::WindowOptions window_labelled(std::string label) {
  shell::WindowOptions options;
  options.label = std::move(label);
  return options;
}

class DeepLinkRecorder : public shell::DeepLink {
 public:
  std::vector<std::string> schemes() const override { return {"tavelrune"}; }
  std::optional<std::string> current() const override { return std::nullopt; }
  shell::Result<void> register_scheme(std::string_view) override { return {}; }
  void apply_rule(const std::vector<std::string>& args) override { seen.push_back(args); }
  std::vector<std::vector<std::string>> seen;
};

TEST(SecondInstance, AppliesTheDeepLinkRuleThenBringsTheMainWindowForward) {
  const std::vector<std::vector<std::string>> launches{
      {"selvanite"},
      {"selvanite", "--minimized"},
      {"selvanite", "tavelrune://auth-callback?code=1"},
      {"selvanite", "a", "b"},
  };
  for (const auto& args : launches) {
    auto app = std::make_shared<shell::testing::FakeApp>();
    app->add_window(window_labelled("main"));
    DeepLinkRecorder deep_link;
    app->add_plugin(typeid(shell::DeepLink), &deep_link);
    selvanite::app::on_second_instance(shell::AppHandle(app), args, "/tmp");
    EXPECT_EQ(deep_link.seen, std::vector<std::vector<std::string>>{args});
    EXPECT_EQ(app->window("main")->ops,
              (std::vector<WindowOp>{WindowOp::Unminimize, WindowOp::Show, WindowOp::SetFocus}));
  }
}

TEST(SecondInstance, WithoutAMainWindowOnlyTheRuleRuns) {
  auto app = std::make_shared<shell::testing::FakeApp>();
  app->add_window(window_labelled("opponent"));
  DeepLinkRecorder deep_link;
  app->add_plugin(typeid(shell::DeepLink), &deep_link);
  selvanite::app::on_second_instance(shell::AppHandle(app), {"selvanite", "x"}, "");
  EXPECT_EQ(deep_link.seen.size(), 1u);
  EXPECT_TRUE(app->window("opponent")->ops.empty());
}

}  // namespace
