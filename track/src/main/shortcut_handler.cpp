#include "main/shortcut_handler.h"

#include "hotkeys/bindings.h"

namespace selvanite::app {

void on_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut, shell::ShortcutState state) {
  hotkeys::on_shortcut(app, shortcut, state);
}

}  // namespace selvanite::app
