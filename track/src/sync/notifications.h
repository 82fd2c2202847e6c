#pragma once
// Desktop notifications titled with the product name; any thread may show one.
#include <string_view>

#include "shell/app.h"

namespace selvanite::sync {

// Shows the body unchanged. A refusal is logged ("[selvanite] notification failed | Error: ...")
// and never reaches the caller. Take no lock of the program around it.
void show_notification(const shell::AppHandle& app, std::string_view body);

}  // namespace selvanite::sync
