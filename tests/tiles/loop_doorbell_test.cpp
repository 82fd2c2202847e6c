// The doorbell of the loops: a ring ends a nap at once, whoever rings and whenever, and a desktop
// that cannot block does not turn a nap into a spin. A lost ring would leave a loop asleep.
#include "tiles/loop_doorbell.h"

#include <gtest/gtest.h>

#include <thread>

#include "desktop/memory.h"

namespace selvanite::tiles {
namespace {

using namespace std::chrono_literals;

// Long enough that a nap ended by its time-out shows as a test time-out, never as a pass.
constexpr std::chrono::milliseconds forever = std::chrono::hours(1);

TEST(LoopDoorbell, ARingEndsTheNapWhenEverItCame) {
  desktop::MemoryDesktop memory;
  for (desktop::Desktop* desktop : {static_cast<desktop::Desktop*>(nullptr), static_cast<desktop::Desktop*>(&memory)}) {
    SCOPED_TRACE(desktop ? "on a desktop" : "rings only");
    const auto bell = loop_doorbell();
    // Before the nap: the nap ends at once, and only that one.
    ring_loops();
    EXPECT_TRUE(bell->nap(desktop, forever));
    // During the nap, from another thread.
    std::thread ringer([&] {
      // The ring may come before the nap starts or while it lasts: either ends it.
      bell->ring();
    });
    EXPECT_TRUE(bell->nap(desktop, forever));
    ringer.join();
  }
}

TEST(LoopDoorbell, ANapEndsWithItsTimeWithoutARingOrAtAnEventItWatches) {
  const auto bell = loop_doorbell();
  desktop::MemoryDesktop memory;
  EXPECT_FALSE(bell->nap(&memory, 1ms));
  EXPECT_FALSE(bell->nap(nullptr, 1ms));
  // A ring still waits for the next nap.
  bell->ring();
  EXPECT_TRUE(bell->nap(nullptr, forever));
  // An event of a kind watched ends it; one of a kind not watched does not.
  desktop::DesktopEvent changed;
  changed.kind = desktop::EventKind::changed;
  memory.inject(changed);
  EXPECT_FALSE(bell->nap(&memory, 1ms));
  ASSERT_TRUE(memory.watch(desktop::Watch::motion).has_value());
  EXPECT_TRUE(bell->nap(&memory, forever));
}

}  // namespace
}  // namespace selvanite::tiles
