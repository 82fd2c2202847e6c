// The dialog plugin's GTK dialogs on a real display: each answers the page when it closes.
#include <gtest/gtest.h>

#include "plugin_call.h"
#include "scratch_folder.h"
#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"

// Last: GTK brings Xlib's macros.
#include <gtk/gtk.h>

namespace {

using shell::Json;

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // No session bus, as on the test machines: GTK would otherwise start one tied to the display.
    m_folder.set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    m_folder.set_env("GTK_USE_PORTAL", "0");
    m_folder.set_env("NO_AT_BRIDGE", "1");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    shell::Context context;
    context.product_name = "Tavelrune";
    m_fake = std::make_shared<shell::testing::FakeApp>(context);
    shell::WindowOptions main;
    main.label = "main";
    main.title = "Tavelrune";
    m_fake->add_window(main);
    m_dialog = shell::make_dialog();
    ASSERT_TRUE(m_dialog->start(app()));
  }
  [[nodiscard]] shell::AppHandle app() const { return shell::AppHandle(m_fake); }

  // The one open dialog of the given GTK type, after the pending GTK work has run.
  template <class Check>
  GtkWidget* open_dialog(Check is_type) {
    while (gtk_events_pending()) gtk_main_iteration();
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
      if (is_type(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) found = GTK_WIDGET(item->data);
    }
    g_list_free(toplevels);
    return found;
  }

  static void settle() {
    while (gtk_events_pending()) gtk_main_iteration();
  }

  // Runs the loop until the condition holds; the file chooser works asynchronously (folder
  // loading, file checks). A guard source bounds a failure.
  template <class Condition>
  static bool pump_until(Condition done) {
    bool expired = false;
    const guint guard = g_timeout_add(
        10000,
        +[](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &expired);
    while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (!expired) g_source_remove(guard);
    return done();
  }

  plugins_test::ScratchFolder m_folder;
  std::shared_ptr<shell::testing::FakeApp> m_fake;
  std::unique_ptr<shell::Dialog> m_dialog;
};

TEST_F(Dialogs, MessageBoxAnswersTheChosenButton) {
  struct Case {
    Json args;
    GtkResponseType response;
    const char* answer;
    const char* title;
  };
  const Case cases[] = {
      {{{"message", "Saved"}}, GTK_RESPONSE_OK, "ok", "Tavelrune"},
      {{{"message", "Sure?"}, {"buttons", "ok-cancel"}}, GTK_RESPONSE_CANCEL, "cancel", "Tavelrune"},
      {{{"message", "Sure?"}, {"buttons", "ok-cancel"}, {"title", "Delete"}}, GTK_RESPONSE_OK, "ok", "Delete"},
      {{{"message", "Go?"}, {"buttons", "yes-no"}, {"kind", "warning"}}, GTK_RESPONSE_YES, "yes", "Tavelrune"},
      {{{"message", "Go?"}, {"buttons", "yes-no"}}, GTK_RESPONSE_DELETE_EVENT, "no", "Tavelrune"},
  };
  for (const auto& c : cases) {
    plugins_test::CallRecorder calls;
    ASSERT_TRUE(calls.call(*m_dialog, app(), "message", c.args));
    EXPECT_TRUE(calls.answers().empty()) << "answered before the dialog closed";
    GtkWidget* dialog = open_dialog([](gpointer w) { return GTK_IS_MESSAGE_DIALOG(w); });
    ASSERT_NE(dialog, nullptr) << c.args;
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), c.title);
    gtk_dialog_response(GTK_DIALOG(dialog), c.response);
    settle();
    ASSERT_EQ(calls.answers().size(), 1u) << c.args;
    EXPECT_TRUE(calls.last()->ok);
    EXPECT_EQ(calls.last()->value, c.answer) << c.args;
    EXPECT_EQ(open_dialog([](gpointer w) { return GTK_IS_MESSAGE_DIALOG(w); }), nullptr);
  }
}

TEST_F(Dialogs, BadArgumentsAreRejectedWithoutADialog) {
  plugins_test::CallRecorder calls;
  ASSERT_TRUE(calls.call(*m_dialog, app(), "message", {{"kind", "info"}}));
  ASSERT_FALSE(calls.last()->ok);
  EXPECT_EQ(calls.last()->value, "missing field `message`");
  EXPECT_EQ(open_dialog([](gpointer w) { return GTK_IS_MESSAGE_DIALOG(w); }), nullptr);
  EXPECT_FALSE(calls.call(*m_dialog, app(), "unknown", Json::object()));
}

TEST_F(Dialogs, FolderPickerAnswersThePathOrNull) {
  const auto folder = m_folder.path() / "hands";
  std::filesystem::create_directories(folder);
  for (const bool accept : {true, false}) {
    plugins_test::CallRecorder calls;
    ASSERT_TRUE(
        calls.call(*m_dialog, app(), "open", {{"options", {{"directory", true}, {"title", "Hand history folder"}}}}));
    GtkWidget* chooser = open_dialog([](gpointer w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
    ASSERT_NE(chooser, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Hand history folder");
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    // With nothing selected, a folder picker accepts the folder it shows.
    ASSERT_TRUE(gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str()));
    ASSERT_TRUE(pump_until([&] {
      gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
      const bool there = current != nullptr && folder == current;
      g_free(current);
      return there;
    }));
    gtk_dialog_response(GTK_DIALOG(chooser), accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(pump_until([&] { return !calls.answers().empty(); }));
    ASSERT_EQ(calls.answers().size(), 1u);
    EXPECT_EQ(calls.last()->value, accept ? Json(folder.string()) : Json(nullptr));
  }
}

TEST_F(Dialogs, SaveDialogStartsAtTheDefaultPath) {
  plugins_test::CallRecorder calls;
  const auto target = m_folder.path() / "export.csv";
  ASSERT_TRUE(calls.call(*m_dialog, app(), "save", {{"defaultPath", target.string()}}));
  GtkWidget* chooser = open_dialog([](gpointer w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_SAVE);
  gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
  EXPECT_STREQ(name, "export.csv");
  g_free(name);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(pump_until([&] { return !calls.answers().empty(); }));
  EXPECT_EQ(calls.last()->value, target.string());
}

TEST_F(Dialogs, AlertAndConfirmBecomeMessageBoxes) {
  const std::string script = m_dialog->init_script();
  EXPECT_NE(script.find("window.alert"), std::string::npos);
  EXPECT_NE(script.find("window.confirm"), std::string::npos);
}

}  // namespace
