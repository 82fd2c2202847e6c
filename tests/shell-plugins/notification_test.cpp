// Desktop notifications against a notification service on a private session bus.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "../support/environment.h"
#include "plugin_call.h"
#include "scratch_folder.h"
#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"
#include "support/fake_notifications.h"

namespace {

using selvanite::testing::FakeNotificationService;
using shell::Json;

class Notifications : public ::testing::Test {
 protected:
  void SetUp() override {
    m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(m_bus);  // sets DBUS_SESSION_BUS_ADDRESS for this process
    shell::Context context;
    context.product_name = "Tavelrune";
    m_fake = std::make_shared<shell::testing::FakeApp>(context);
    m_plugin = shell::make_notification();
    ASSERT_TRUE(m_plugin->start(shell::AppHandle(m_fake)));
  }
  void TearDown() override {
    m_plugin.reset();
    g_test_dbus_down(m_bus);
    g_object_unref(m_bus);
  }

  GTestDBus* m_bus = nullptr;
  std::shared_ptr<shell::testing::FakeApp> m_fake;
  std::unique_ptr<shell::Notification> m_plugin;
};

TEST_F(Notifications, ShowsTitleAndEscapedBody) {
  FakeNotificationService service(g_test_dbus_get_bus_address(m_bus));
  ASSERT_TRUE(m_plugin->show("Tavelrune", "★ Hand marked"));
  ASSERT_TRUE(m_plugin->show("Tavelrune", "<b>5 & 6</b> 'q' \"d\""));
  plugins_test::CallRecorder calls;
  ASSERT_TRUE(
      calls.call(*m_plugin, shell::AppHandle(m_fake), "notify", {{"options", {{"title", "T"}, {"body", "b"}}}}));
  EXPECT_TRUE(calls.last()->ok) << calls.last()->value;
  const auto shown = service.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].app_name, "Tavelrune");
  EXPECT_EQ(shown[0].summary, "Tavelrune");
  EXPECT_EQ(shown[0].body, "★ Hand marked");
  EXPECT_EQ(shown[0].timeout, -1);
  EXPECT_EQ(shown[1].body, "&lt;b&gt;5 &amp; 6&lt;/b&gt; &apos;q&apos; &quot;d&quot;");
  EXPECT_EQ(shown[2].summary, "T");
}

TEST_F(Notifications, NoServiceOnTheBusIsAnError) {
  const auto shown = m_plugin->show("Tavelrune", "x");
  ASSERT_FALSE(shown.has_value());
  EXPECT_TRUE(shown.error().text.starts_with("notification not shown: ")) << shown.error().text;
  EXPECT_NE(shown.error().text.find("org.freedesktop.Notifications"), std::string::npos) << shown.error().text;
}

TEST(NotificationsWithoutBus, NoBusIsAnError) {
  plugins_test::ScratchFolder folder;
  struct BusCase {
    const char* address;  // nullptr: unset
    const char* runtime;
  };
  const BusCase cases[] = {{"unix:path=/nonexistent", "/nonexistent"}, {nullptr, "/nonexistent"}};
  for (const auto& c : cases) {
    if (c.address) folder.set_env("DBUS_SESSION_BUS_ADDRESS", c.address);
    else {
      folder.set_env("DBUS_SESSION_BUS_ADDRESS", "");
      selv_test::unset_env("DBUS_SESSION_BUS_ADDRESS");
    }
    folder.set_env("XDG_RUNTIME_DIR", c.runtime);
    auto plugin = shell::make_notification();
    const auto shown = plugin->show("Tavelrune", "x");
    ASSERT_FALSE(shown.has_value());
    EXPECT_TRUE(shown.error().text.starts_with("notification not shown: no session bus")) << shown.error().text;
  }
}

TEST(NotificationPermission, CountsAsGranted) {
  auto fake = std::make_shared<shell::testing::FakeApp>();
  auto plugin = shell::make_notification();
  plugins_test::CallRecorder calls;
  ASSERT_TRUE(calls.call(*plugin, shell::AppHandle(fake), "is_permission_granted", nullptr));
  EXPECT_EQ(calls.last()->value, true);
  ASSERT_TRUE(calls.call(*plugin, shell::AppHandle(fake), "request_permission", nullptr));
  EXPECT_EQ(calls.last()->value, "granted");
}

}  // namespace
