#pragma once
// The page origin's scheme: every request of a page to it is answered from the embedded page
// table, or, for POSTs to /__invoke/NAME, by the command it names.
#include <webkit2/webkit2.h>

namespace shell::gtk {

class GtkApp;

// Registers the scheme on the context as secure and CORS-enabled.
void register_page_scheme(GtkApp& app, WebKitWebContext* context);

}  // namespace shell::gtk
