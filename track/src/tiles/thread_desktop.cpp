#include "tiles/thread_desktop.h"

#include <atomic>
#include <mutex>

#include "desktop/x11.h"

namespace selvanite::tiles {
namespace {

struct Maker {
  std::mutex mutex;
  DesktopMaker make = []() -> Result<std::shared_ptr<desktop::Desktop>> {
    auto connected = desktop::connect_x11();
    if (!connected) return std::unexpected(connected.error());
    return std::shared_ptr<desktop::Desktop>(std::move(*connected));
  };
};

// Made at first use, so that a maker set while static objects are built (tests) is kept.
Maker& maker() {
  static Maker instance;
  return instance;
}

// Raised by every change of maker, so that threads drop the desktop the old one made.
std::atomic<unsigned> generation{1};

struct ThreadDesktop {
  unsigned generation = 0;
  std::shared_ptr<desktop::Desktop> desktop;
};

}  // namespace

void set_desktop_maker(DesktopMaker replacement) {
  Maker& m = maker();
  const std::lock_guard lock(m.mutex);
  m.make = std::move(replacement);
  generation.fetch_add(1);
}

Result<desktop::Desktop*> thread_desktop() {
  thread_local ThreadDesktop own;
  const unsigned current = generation.load();
  if (own.desktop && own.generation == current) return own.desktop.get();
  DesktopMaker make;
  {
    Maker& m = maker();
    const std::lock_guard lock(m.mutex);
    make = m.make;
  }
  auto made = make();
  if (!made) return std::unexpected(made.error());
  if (!*made) return fail("no desktop");
  own = {current, std::move(*made)};
  return own.desktop.get();
}

}  // namespace selvanite::tiles
