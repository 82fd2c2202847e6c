#pragma once
// WebDriver automation (WebKitWebDriver): allowed only when the program is started for it. The
// driver's session drives the main window's web view.
#include <webkit2/webkit2.h>

namespace shell::gtk {

class GtkApp;

void allow_automation(GtkApp& app, WebKitWebContext* context);

}  // namespace shell::gtk
