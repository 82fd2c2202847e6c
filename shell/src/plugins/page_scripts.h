#pragma once
// The plugins' page scripts, embedded from the .js files beside this header at build time. Each
// runs at document start after the page bridge (`window.__SELVANITE__`) exists.
#include <string_view>

namespace shell::plugins {

// The link opener's click rule.
[[nodiscard]] std::string_view opener_click_script();
// alert and confirm as native message boxes.
[[nodiscard]] std::string_view dialog_override_script();

}  // namespace shell::plugins
