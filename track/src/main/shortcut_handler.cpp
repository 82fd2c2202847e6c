#include "main/shortcut_handler.h"

namespace selvanite::app {

void on_shortcut(const shell::AppHandle&, const shell::Shortcut&, shell::ShortcutState) {}

}  // namespace selvanite::app
