// Desktop notifications: org.freedesktop.Notifications.Notify on the session bus.
//
// The plugin keeps a private bus connection (not GLib's shared one, which ends the process when
// the bus goes away) and bounds every call with a timeout, so a missing or hung notification
// service gives an error, never a wait.
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "base/json_reader.h"
#include "shell/context.h"
#include "shell/plugins.h"

namespace shell {
namespace {

namespace reader = selvanite::json_reader;

constexpr int call_timeout_ms = 5000;

std::string take_message(GError*& error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// The session bus address from the environment or the per-session socket; GLib's own fallback
// would start a bus of its own (X11 autolaunch), which is not wanted for a notification.
Result<std::string> session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address) {
    return std::string(address);
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    const std::filesystem::path bus = std::filesystem::path(runtime) / "bus";
    std::error_code error;
    if (std::filesystem::exists(bus, error)) {
      gchar* escaped = g_dbus_address_escape_value(bus.c_str());
      std::string address = std::string("unix:path=") + escaped;
      g_free(escaped);
      return address;
    }
  }
  return selvanite::fail("no session bus: DBUS_SESSION_BUS_ADDRESS is not set");
}

class NotificationPlugin final : public Notification {
 public:
  ~NotificationPlugin() override {
    if (m_bus != nullptr) g_object_unref(m_bus);
  }

  Result<void> start(const AppHandle& app) override {
    m_app_name = app.context().product_name;
    return {};
  }

  Result<void> show(std::string_view title, std::string_view body) override {
    auto bus = connection();
    if (!bus) return std::unexpected(bus.error());
    gchar* escaped = g_markup_escape_text(body.data(), static_cast<gssize>(body.size()));
    const std::string summary(title);
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    GVariant* parameters = g_variant_new("(susss@asa{sv}i)", m_app_name.c_str(), 0u, "", summary.c_str(), escaped,
                                         g_variant_new_strv(nullptr, 0), &hints, -1);
    g_free(escaped);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        *bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify", parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &error);
    g_object_unref(*bus);
    if (reply == nullptr) return selvanite::fail("notification not shown: " + take_message(error));
    g_variant_unref(reply);
    return {};
  }

  bool handle(PluginCall& call) override {
    if (call.command == "is_permission_granted") {
      call.responder.answer(true);
    } else if (call.command == "request_permission" || call.command == "permission_state") {
      call.responder.answer("granted");
    } else if (call.command == "notify") {
      // {options: {title, body}} as the page library sends it, or {title, body}.
      const Json& args = call.args.contains("options") ? call.args["options"] : call.args;
      const auto text_of = [&](const char* key) -> Result<std::string> {
        if (!args.is_object() || !args.contains(key) || args[key].is_null()) return std::string();
        if (!args[key].is_string()) return selvanite::fail(reader::invalid_type(args[key], "a string"));
        return args[key].get<std::string>();
      };
      auto title = text_of("title");
      auto body = text_of("body");
      if (!title) call.responder.reject(title.error().text);
      else if (!body) call.responder.reject(body.error().text);
      else if (auto shown = show(*title, *body); !shown) call.responder.reject(shown.error().text);
      else call.responder.answer(nullptr);
    } else {
      return false;
    }
    return true;
  }

 private:
  // A new reference to a live connection to the session bus.
  Result<GDBusConnection*> connection() {
    const std::lock_guard lock(m_mutex);
    if (m_bus != nullptr && g_dbus_connection_is_closed(m_bus)) {
      g_object_unref(m_bus);
      m_bus = nullptr;
    }
    if (m_bus == nullptr) {
      auto address = session_bus_address();
      if (!address) return selvanite::fail("notification not shown: " + address.error().text);
      GError* error = nullptr;
      m_bus = g_dbus_connection_new_for_address_sync(
          address->c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
      if (m_bus == nullptr) {
        return selvanite::fail("notification not shown: no session bus: " + take_message(error));
      }
      g_dbus_connection_set_exit_on_close(m_bus, FALSE);
    }
    return static_cast<GDBusConnection*>(g_object_ref(m_bus));
  }

  std::mutex m_mutex;
  GDBusConnection* m_bus = nullptr;
  std::string m_app_name;
};

}  // namespace

std::unique_ptr<Notification> make_notification() { return std::make_unique<NotificationPlugin>(); }

}  // namespace shell
