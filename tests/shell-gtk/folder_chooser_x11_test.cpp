// A folder input in a web view of the shell: the shell offers a folder chooser, and the page gets
// every file below the chosen folder with its path relative to it. Other inputs keep WebKit's own
// file chooser.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "../support/environment.h"
#include "gtk/folder_chooser.h"
#include "support/leftovers.h"
#include "support/x_session.h"

namespace {

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new selv_test::XEnvironment);

constexpr const char* page = R"HTML(
<input id="folder" type="file" webkitdirectory accept="inode/directory">
<input id="files" type="file">
<script>
  window.picked = null;
  for (const id of ['folder', 'files']) {
    document.getElementById(id).addEventListener('change', async (e) => {
      const files = [...e.target.files];
      window.picked = JSON.stringify(await Promise.all(files.map(async (f) => [f.webkitRelativePath, f.size, await f.text()])));
    });
  }
</script>)HTML";

class FolderChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    selv_test::set_env("DISPLAY", selv_test::XEnvironment::session().display().c_str());
    selv_test::set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    selv_test::set_env("GTK_USE_PORTAL", "0");
    selv_test::set_env("NO_AT_BRIDGE", "1");
    selv_test::set_env("GSETTINGS_BACKEND", "memory");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    m_view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    shell::gtk::offer_folder_chooser(m_view);
    bool loaded = false;
    g_signal_connect(m_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                     }),
                     &loaded);
    webkit_web_view_load_html(m_view, page, "http://localhost/");
    gtk_widget_show_all(m_window);
    ASSERT_TRUE(pump_until([&] { return loaded; }));
    g_signal_handlers_disconnect_matched(m_view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &loaded);
  }
  void TearDown() override { gtk_widget_destroy(m_window); }

  template <class Condition>
  static bool pump_until(Condition done) {
    const auto deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
    return done();
  }

  // Lets the web view work for a moment when nothing is to come.
  static void settle() {
    const auto until = g_get_monotonic_time() + G_USEC_PER_SEC / 2;
    pump_until([&] { return g_get_monotonic_time() >= until; });
  }

  // Runs a script in the page; its value as text.
  std::string run(const std::string& script) {
    struct Result {
      bool done = false;
      std::string text;
    } result;
    webkit_web_view_evaluate_javascript(
        m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* answer, gpointer data) {
          auto* r = static_cast<Result*>(data);
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), answer, nullptr);
          if (value != nullptr) {
            gchar* text = jsc_value_to_string(value);
            r->text = text;
            g_free(text);
            g_object_unref(value);
          }
          r->done = true;
        },
        &result);
    pump_until([&] { return result.done; });
    return result.text;
  }

  // The visible file chooser dialog, once it shows.
  static GtkFileChooser* chooser() {
    GtkFileChooser* found = nullptr;
    pump_until([&] {
      GList* toplevels = gtk_window_list_toplevels();
      for (GList* item = toplevels; item != nullptr; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
          found = GTK_FILE_CHOOSER(item->data);
        }
      }
      g_list_free(toplevels);
      return found != nullptr;
    });
    return found;
  }

  GtkWidget* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
};

}  // namespace

TEST_F(FolderChooser, AFolderGivesEveryFileWithItsRelativePath) {
  selv_test::TempFolder root("selv-folder-chooser");
  const auto tree = root.path() / "hands";
  std::filesystem::create_directories(tree / "2024" / "deep");
  std::ofstream(tree / "a.txt") << "a";
  std::ofstream(tree / "2024" / "b.xml") << "bb";
  std::ofstream(tree / "2024" / "deep" / "c.TXT") << "ccc";

  run("document.getElementById('folder').click(); true");
  GtkFileChooser* dialog = chooser();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(dialog), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  ASSERT_TRUE(gtk_file_chooser_select_filename(dialog, tree.c_str()));
  ASSERT_TRUE(pump_until([&] {
    gchar* selected = gtk_file_chooser_get_filename(dialog);
    const bool ready = selected != nullptr && tree == selected;
    g_free(selected);
    return ready;
  }));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(pump_until([&] { return run("window.picked") != "null"; }));
  auto picked = nlohmann::json::parse(run("window.picked"));
  std::sort(picked.begin(), picked.end());
  EXPECT_EQ(picked, nlohmann::json::parse(
                        R"([["hands/2024/b.xml",2,"bb"],["hands/2024/deep/c.TXT",3,"ccc"],["hands/a.txt",1,"a"]])"));
}

TEST_F(FolderChooser, CancellingLeavesTheInputEmpty) {
  run("document.getElementById('folder').click(); true");
  GtkFileChooser* dialog = chooser();
  ASSERT_NE(dialog, nullptr);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  settle();
  EXPECT_EQ(run("window.picked"), "null");
  EXPECT_EQ(run("document.getElementById('folder').files.length"), "0");
}

TEST_F(FolderChooser, OtherInputsKeepWebKitsFileChooser) {
  run("document.getElementById('files').click(); true");
  GtkFileChooser* dialog = chooser();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(dialog), GTK_FILE_CHOOSER_ACTION_OPEN);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
}
