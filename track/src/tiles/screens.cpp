#include "tiles/screens.h"

#include "base/text.h"

namespace selvanite::tiles {

Screen collect_monitor(const desktop::Monitor& monitor) {
  return {text::lossy_utf8(monitor.name), monitor.rect, monitor.work, monitor.primary};
}

std::vector<Screen> collect_monitors(desktop::Desktop& desktop) {
  std::vector<Screen> screens;
  for (const auto& monitor : desktop.monitors()) screens.push_back(collect_monitor(monitor));
  return screens;
}

}  // namespace selvanite::tiles
