#include "gtk/folder_chooser.h"

#include <cstring>

namespace shell::gtk {
namespace {

constexpr const char* folder_type = "inode/directory";

bool asks_for_folder(WebKitFileChooserRequest* request) {
  const gchar* const* types = webkit_file_chooser_request_get_mime_types(request);
  for (std::size_t i = 0; types != nullptr && types[i] != nullptr; ++i) {
    if (std::strcmp(types[i], folder_type) == 0) return true;
  }
  return false;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  gchar* folder = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
  if (folder != nullptr) {
    const gchar* chosen[] = {folder, nullptr};
    webkit_file_chooser_request_select_files(request, chosen);
    g_free(folder);
  } else {
    webkit_file_chooser_request_cancel(request);
  }
  g_object_unref(request);
  // The dialog goes once its signal has returned.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer object) -> gboolean {
        g_object_unref(object);
        return G_SOURCE_REMOVE;
      },
      dialog, nullptr);
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  if (!asks_for_folder(request)) return FALSE;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Select Folder", GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), g_object_ref(request));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return TRUE;
}

}  // namespace

void offer_folder_chooser(WebKitWebView* view) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), nullptr);
}

}  // namespace shell::gtk
