#include "support/fake_notifications.h"

#include <gio/gio.h>

namespace selvanite::testing {

FakeNotificationService::FakeNotificationService(const std::string& address) {
  std::promise<void> ready;
  auto started = ready.get_future();
  m_thread = std::thread([this, address, &ready] { run(address, ready); });
  started.wait();
}

FakeNotificationService::~FakeNotificationService() {
  g_main_loop_quit(m_loop);
  m_thread.join();
}

std::vector<Shown> FakeNotificationService::shown() {
  const std::lock_guard lock(m_mutex);
  return m_shown;
}

void FakeNotificationService::run(const std::string& address, std::promise<void>& ready) {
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
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
          GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeNotificationService*>(data);
        const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        guint32 replaces = 0;
        gint32 timeout = 0;
        g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr, nullptr,
                      &timeout);
        {
          const std::lock_guard lock(self->m_mutex);
          self->m_shown.push_back({app, summary, body, timeout});
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
      },
      nullptr,
      nullptr,
      {}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, this, nullptr,
                                    &error);
  g_assert_no_error(error);
  GVariant* owned =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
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

}  // namespace selvanite::testing
