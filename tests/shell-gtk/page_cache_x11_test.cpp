// The shell's web context in a real web view: a module that a page announces ahead
// (modulepreload) and then imports is asked of the page scheme once, as the page's start needs.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../support/environment.h"
#include "gtk/gtk_app.h"
#include "gtk/page_request.h"
#include "support/leftovers.h"
#include "support/x_session.h"

namespace selvanite::test {
shell::PageTable preload_pages();
}

namespace {

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new selv_test::XEnvironment);

template <class Condition>
bool pump_until(Condition done) {
  const auto deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
  return done();
}

// Runs a script in the page; its value as text, empty when it failed.
std::string run(WebKitWebView* view, const char* script) {
  struct Result {
    bool done = false;
    std::string text;
  } result;
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* answer, gpointer data) {
        auto& out = *static_cast<Result*>(data);
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), answer, nullptr)) {
          char* text = jsc_value_to_string(value);
          out.text = text != nullptr ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        out.done = true;
      },
      &result);
  pump_until([&] { return result.done; });
  return result.text;
}

TEST(PageCache, AModuleThePagePreloadsIsFetchedOnce) {
  selv_test::TempFolder home("selv-page-cache-");
  selv_test::set_env("DISPLAY", selv_test::XEnvironment::session().display().c_str());
  selv_test::set_env("HOME", home.path().c_str());
  selv_test::set_env("XDG_DATA_HOME", (home.path() / "data").c_str());
  selv_test::set_env("XDG_CACHE_HOME", (home.path() / "cache").c_str());
  selv_test::set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  selv_test::set_env("NO_AT_BRIDGE", "1");
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

  shell::Context context;
  context.product_name = "Page Cache Test";
  context.identifier = "app.selvanite.page-cache-test";
  context.pages = selvanite::test::preload_pages();
  shell::gtk::GtkApp app(std::move(context), {}, "key");
  ASSERT_TRUE(app.init_web());

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(), nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  std::map<std::string, int> fetched;
  g_signal_connect(view, "resource-load-started",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer data) {
                     ++(*static_cast<std::map<std::string, int>*>(data))[webkit_web_resource_get_uri(resource)];
                   }),
                   &fetched);
  bool finished = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                   }),
                   &finished);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, shell::gtk::page_url("index.html").c_str());

  ASSERT_TRUE(pump_until([&] { return finished; }));
  EXPECT_TRUE(pump_until([&] { return run(view, "String(window.answer)") == "42"; }));
  const std::string library = shell::gtk::page_url("assets/library.js");
  EXPECT_EQ(fetched[library], 1) << "fetches of " << library;
  EXPECT_EQ(fetched[shell::gtk::page_url("assets/entry.js")], 1);

  g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &fetched);
  g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &finished);
  gtk_widget_destroy(window);
}

}  // namespace
