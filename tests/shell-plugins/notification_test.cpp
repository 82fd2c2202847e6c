// Desktop notifications against a notification service on a private session bus.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "plugin_call.h"
#include "scratch_folder.h"
#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"

namespace {

using shell::Json;

struct Shown {
  std::string app_name;
  std::string summary;
  std::string body;
  std::int32_t timeout = 0;
};

// org.freedesktop.Notifications on its own thread and main context, recording each Notify.
class FakeNotificationService {
 public:
  explicit FakeNotificationService(const std::string& address) {
    std::promise<void> ready;
    auto started = ready.get_future();
    m_thread = std::thread([this, address, &ready] { run(address, ready); });
    started.wait();
  }
  ~FakeNotificationService() {
    g_main_loop_quit(m_loop);
    m_thread.join();
  }
  std::vector<Shown> shown() {
    const std::lock_guard lock(m_mutex);
    return m_shown;
  }

 private:
  void run(const std::string& address, std::promise<void>& ready) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    m_loop = g_main_loop_new(context, FALSE);
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_assert_no_error(error);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.Notifications'><method name='Notify'>"
        "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
        "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='u' direction='out'/></method></interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable{
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
          auto* self = static_cast<FakeNotificationService*>(data);
          const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
          guint32 replaces = 0;
          gint32 timeout = 0;
          g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary,
                        &body, nullptr, nullptr, &timeout);
          {
            const std::lock_guard lock(self->m_mutex);
            self->m_shown.push_back({app, summary, body, timeout});
          }
          g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
        },
        nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0],
                                      &vtable, this, nullptr, &error);
    g_assert_no_error(error);
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    g_assert_no_error(error);
    g_variant_unref(owned);
    ready.set_value();
    g_main_loop_run(m_loop);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_dbus_node_info_unref(node);
    g_main_loop_unref(m_loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread m_thread;
  GMainLoop* m_loop = nullptr;
  std::mutex m_mutex;
  std::vector<Shown> m_shown;
};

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
  ASSERT_TRUE(calls.call(*m_plugin, shell::AppHandle(m_fake), "notify",
                         {{"options", {{"title", "T"}, {"body", "b"}}}}));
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
  EXPECT_NE(shown.error().text.find("org.freedesktop.Notifications"), std::string::npos)
      << shown.error().text;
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
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    folder.set_env("XDG_RUNTIME_DIR", c.runtime);
    auto plugin = shell::make_notification();
    const auto shown = plugin->show("Tavelrune", "x");
    ASSERT_FALSE(shown.has_value());
    EXPECT_TRUE(shown.error().text.starts_with("notification not shown: no session bus"))
        << shown.error().text;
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
