#pragma once
// The page table built into the program (empty in a build without embedded pages).
#include "shell/assets.h"

namespace selvanite::config {

[[nodiscard]] shell::PageTable embedded_pages();

}  // namespace selvanite::config
