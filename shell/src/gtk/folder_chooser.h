#pragma once
// A page's file input that accepts "inode/directory" (with webkitdirectory) asks for a folder.
// WebKitGTK's own chooser only picks files, and its request says nothing of directories, so the
// input names the folder type in its accept list and the shell answers it with a folder chooser.
// WebKit then lists every file below the chosen folder, each with its path relative to it.
#include <webkit2/webkit2.h>

namespace shell::gtk {

// Routes the view's file chooser requests: folders here, anything else to WebKit's own chooser.
void offer_folder_chooser(WebKitWebView* view);

}  // namespace shell::gtk
