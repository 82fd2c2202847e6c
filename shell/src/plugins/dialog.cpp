// Message boxes and file pickers for the pages. Each dialog is built on the event-loop thread,
// runs modal to its page's window without blocking the loop, and answers the page when it closes.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>

#include "plugins/dialog_request.h"
#include "plugins/page_scripts.h"
#include "shell/context.h"
#include "shell/plugins.h"

namespace shell {
namespace {

using plugins::FileRequest;
using plugins::MessageButtons;
using plugins::MessageKind;
using plugins::MessageRequest;

// The GTK window of a window label, for the dialog's parent; null when it cannot be found.
GtkWindow* gtk_window_of(const AppHandle& app, std::string_view label) {
  const auto window = app.get_window(label);
  if (!window) return nullptr;
  const auto xid = window->native_handle();
  if (!xid) return nullptr;
  GtkWindow* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr && found == nullptr; item = item->next) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(item->data));
    if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk) && GDK_WINDOW_XID(gdk) == *xid) {
      found = GTK_WINDOW(item->data);
    }
  }
  g_list_free(toplevels);
  return found;
}

struct MessageJob {
  MessageRequest request;
  Responder responder;
};

void show_message(GtkWindow* parent, const std::string& fallback_title, std::unique_ptr<MessageJob> job) {
  const GtkMessageType type = job->request.kind == MessageKind::Error     ? GTK_MESSAGE_ERROR
                              : job->request.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                                                                          : GTK_MESSAGE_INFO;
  const GtkButtonsType buttons = job->request.buttons == MessageButtons::OkCancel ? GTK_BUTTONS_OK_CANCEL
                                 : job->request.buttons == MessageButtons::YesNo  ? GTK_BUTTONS_YES_NO
                                                                                  : GTK_BUTTONS_OK;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             type, buttons, "%s", job->request.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), job->request.title.value_or(fallback_title).c_str());
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
        auto* job = static_cast<MessageJob*>(data);
        const bool accepted = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
        job->responder.answer(plugins::message_answer(job->request.buttons, accepted));
        gtk_widget_destroy(GTK_WIDGET(self));
      }),
      job.release(), +[](gpointer data, GClosure*) { delete static_cast<MessageJob*>(data); },
      static_cast<GConnectFlags>(0));
  gtk_widget_show(dialog);
}

struct FileJob {
  FileRequest request;
  Responder responder;
};

void add_filters(GtkFileChooser* chooser, const FileRequest& request) {
  for (const auto& filter : request.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension == "*" ? "*" : ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

void set_default_path(GtkFileChooser* chooser, const FileRequest& request) {
  if (!request.default_path || request.default_path->empty()) return;
  const std::string& path = *request.default_path;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (request.save) {
    gchar* folder = g_path_get_dirname(path.c_str());
    gchar* name = g_path_get_basename(path.c_str());
    if (g_file_test(folder, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder);
    gtk_file_chooser_set_current_name(chooser, name);
    g_free(folder);
    g_free(name);
  } else {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

void show_file_chooser(GtkWindow* parent, std::unique_ptr<FileJob> job) {
  const FileRequest& request = job->request;
  const GtkFileChooserAction action = request.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* default_title = request.save ? "Save File" : request.directory ? "Select Folder" : "Open File";
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(request.title.value_or(default_title).c_str(), parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, request.multiple && !request.save);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, request);
  set_default_path(chooser, request);
  g_signal_connect_data(
      native, "response", G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
        auto* job = static_cast<FileJob*>(data);
        std::vector<std::string> paths;
        if (response == GTK_RESPONSE_ACCEPT) {
          GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(self));
          for (GSList* item = files; item != nullptr; item = item->next) {
            paths.emplace_back(static_cast<const char*>(item->data));
          }
          g_slist_free_full(files, g_free);
        }
        job->responder.answer(plugins::file_answer(job->request, paths));
        // Drop the reference taken by gtk_file_chooser_native_new once the signal has returned.
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            +[](gpointer object) -> gboolean {
              g_object_unref(object);
              return G_SOURCE_REMOVE;
            },
            self, nullptr);
      }),
      job.release(), +[](gpointer data, GClosure*) { delete static_cast<FileJob*>(data); },
      static_cast<GConnectFlags>(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

class DialogPlugin final : public Dialog {
 public:
  [[nodiscard]] std::string init_script() const override { return std::string(plugins::dialog_override_script()); }

  bool handle(PluginCall& call) override {
    if (call.command == "message" || call.command == "ask" || call.command == "confirm") {
      auto request = plugins::decode_message_request(call.args);
      if (!request) {
        call.responder.reject(request.error().text);
        return true;
      }
      auto job = std::make_shared<MessageJob>(MessageJob{std::move(*request), std::move(call.responder)});
      run_on_ui(call.app, [app = call.app, label = call.window_label, job]() mutable {
        const auto window = app.get_window(label);
        std::string title = app.context().product_name;
        if (window) {
          if (auto text = window->title(); text && !text->empty()) title = *text;
        }
        show_message(gtk_window_of(app, label), title, std::make_unique<MessageJob>(std::move(*job)));
      });
      return true;
    }
    if (call.command == "open" || call.command == "save") {
      auto request = plugins::decode_file_request(call.args, call.command == "save");
      if (!request) {
        call.responder.reject(request.error().text);
        return true;
      }
      auto job = std::make_shared<FileJob>(FileJob{std::move(*request), std::move(call.responder)});
      run_on_ui(call.app, [app = call.app, label = call.window_label, job]() mutable {
        show_file_chooser(gtk_window_of(app, label), std::make_unique<FileJob>(std::move(*job)));
      });
      return true;
    }
    return false;
  }

 private:
  // Dialogs are GTK work: done now on the event-loop thread, else queued for it.
  static void run_on_ui(const AppHandle& app, std::function<void()> work) {
    if (app.on_main_thread()) {
      work();
      return;
    }
    (void)app.run_on_main_thread(std::move(work));
  }
};

}  // namespace

std::unique_ptr<Dialog> make_dialog() { return std::make_unique<DialogPlugin>(); }

}  // namespace shell
