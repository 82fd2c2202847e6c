#include "sync/notifications.h"

#include <gtest/gtest.h>

#include <memory>

#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"

using namespace selvanite::sync;

namespace {

class RecordingNotifications : public shell::Notification {
 public:
  std::vector<std::pair<std::string, std::string>> shown;
  std::optional<std::string> refusal;

  shell::Result<void> show(std::string_view title, std::string_view body) override {
    if (refusal) return selvanite::fail(*refusal);
    shown.emplace_back(title, body);
    return {};
  }
};

struct Fixture {
  Fixture() {
    shell::Context context;
    context.product_name = "Tavelrune";
    core = std::make_shared<shell::testing::FakeApp>(context);
    core->add_plugin(typeid(shell::Notification), &plugin);
  }
  RecordingNotifications plugin;
  std::shared_ptr<shell::testing::FakeApp> core;
};

}  // namespace

TEST(Notifications, TitledWithTheProductNameBodyUnchanged) {
  Fixture f;
  const shell::AppHandle app(f.core);
  const std::string bodies[] = {"\xE2\x98\x85 Hand marked", "", "  two\r\nlines  ", std::string(100000, 'x')};
  testing::internal::CaptureStderr();
  for (const auto& body : bodies) show_notification(app, body);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(f.plugin.shown.size(), std::size(bodies));
  for (std::size_t i = 0; i < std::size(bodies); ++i) {
    EXPECT_EQ(f.plugin.shown[i].first, "Tavelrune");
    EXPECT_EQ(f.plugin.shown[i].second, bodies[i]);
  }
}

TEST(Notifications, ARefusalLeavesOneLogLine) {
  Fixture f;
  f.plugin.refusal = "no notification service on the session bus";
  testing::internal::CaptureStderr();
  show_notification(shell::AppHandle(f.core), "No hand found for the mark");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[selvanite] notification failed | Error: no notification service on the session bus\n");
}

TEST(Notifications, WithoutThePluginOneLogLine) {
  auto core = std::make_shared<shell::testing::FakeApp>();
  testing::internal::CaptureStderr();
  show_notification(shell::AppHandle(core), "x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[selvanite] notification failed | Error: no notification service\n");
}
