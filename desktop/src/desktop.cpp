#include "desktop/desktop.h"

#include <nlohmann/json.hpp>

namespace desktop {

void to_json(nlohmann::json& json, const Rect& rect) {
  json = nlohmann::json::array({rect.x, rect.y, rect.width, rect.height});
}

WindowId Desktop::root_owner(WindowId window) {
  if (!exists(window)) {
    return no_window;
  }
  // Owner chains are short; the bound only guards against a cycle that a client made.
  for (int depth = 0; depth < 32; ++depth) {
    const WindowId up = owner(window);
    if (up == no_window || up == window) {
      break;
    }
    window = up;
  }
  return window;
}

}  // namespace desktop
