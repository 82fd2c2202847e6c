#pragma once
// The program's built-in configuration: identity, the main window, plugin settings, the
// permission tables, the default window icon and the embedded pages.
#include "shell/context.h"

namespace selvanite::config {

// Builds the complete record around the given page table. No side effects; call it once per
// process, before the shell is built.
[[nodiscard]] shell::Context app_context(shell::PageTable pages);

}  // namespace selvanite::config
