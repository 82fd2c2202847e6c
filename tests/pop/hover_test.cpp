// Hover focus: the table on which the cursor rests gets the keyboard, once per visit.
#include <gtest/gtest.h>
#include <unistd.h>

#include "scene.h"
#include "tiles/hover_focus.h"
#include "tiles/tiles_state.h"

namespace selvanite::tiles {
namespace {

using namespace std::chrono_literals;
using desktop::MemoryRequest;
using testing::Scene;

const Instant t0 = Clock::time_point{} + 1000s;

class Hover : public ::testing::Test {
 protected:
  Hover() {
    lock_tiles(scene.app)->grid.hover = true;
    scene.screen.set_foreground(editor);
  }

  // Ticks with the cursor at each point in turn; the windows focused, in order.
  std::vector<desktop::WindowId> rest(const std::vector<desktop::Point>& points, bool left = false) {
    scene.screen.clear_requests();
    for (const auto& at : points) {
      auto pointer = testing::pointer_at(at.x, at.y);
      pointer.left = left;
      scene.screen.set_pointer(pointer);
      hover_tick(scene.app, scene.screen, loop, t0);
    }
    std::vector<desktop::WindowId> focused;
    for (const auto& r : scene.screen.requests()) {
      if (r.kind == MemoryRequest::Kind::focus) focused.push_back(r.window);
    }
    return focused;
  }

  Scene scene;
  const desktop::WindowId a = scene.table("Winamax Lyon 1", {0, 0, 400, 300});
  const desktop::WindowId b = scene.table("Winamax Lyon 2", {500, 0, 400, 300});
  const desktop::WindowId editor = scene.other("Editor", {0, 500, 400, 300});
  HoverLoop loop;
};

constexpr desktop::Point on_a{100, 100};
constexpr desktop::Point on_b{600, 100};
constexpr desktop::Point on_editor{100, 600};

TEST_F(Hover, ATableUnderAStillCursorGetsTheKeyboardOncePerVisit) {
  EXPECT_EQ(rest({on_a}), std::vector<desktop::WindowId>{});
  EXPECT_EQ(rest({on_a}), std::vector{a});                                // the second tick in a row
  EXPECT_EQ(rest({on_a, on_a, on_a}), std::vector<desktop::WindowId>{});  // not again while it stays
  // Back from a window that never stayed for two ticks: not again either.
  EXPECT_EQ(rest({on_b, on_a, on_a}), std::vector<desktop::WindowId>{});
  // After a rest elsewhere (another program's window), it is focused again.
  scene.screen.set_foreground(editor);
  EXPECT_EQ(rest({on_editor, on_editor, on_a, on_a}), std::vector{a});
}

TEST_F(Hover, MovingOnAndHeldButtonsFocusNothing) {
  EXPECT_EQ(rest({on_a, on_b, on_a, on_b, on_editor}), std::vector<desktop::WindowId>{});
  // A button held while resting: nothing now, nor after the release until another rest.
  EXPECT_EQ(rest({on_b, on_b}, true), std::vector<desktop::WindowId>{});
  EXPECT_EQ(rest({on_b, on_b}), std::vector<desktop::WindowId>{});
  EXPECT_EQ(rest({on_a, on_a}), std::vector{a});
}

// The loop sleeps at rest until the window under the cursor changes: at rest, a tick with the
// cursor where it is changes nothing and focuses nothing.
TEST_F(Hover, AtRestATickDoesNothing) {
  const desktop::Point walk[] = {on_a, on_a, on_a, on_b, on_a, on_a, on_editor, on_editor, {2000, 2000}, {2000, 2000}};
  int rests = 0;
  for (const auto& at : walk) {
    (void)rest({at});
    if (!hover_at_rest(loop)) continue;
    ++rests;
    const HoverLoop before = loop;
    EXPECT_EQ(rest({at}), std::vector<desktop::WindowId>{});
    EXPECT_EQ(loop.previous, before.previous);
    EXPECT_EQ(loop.handled, before.handled);
  }
  // On A after its focus and again, back on A straight from B, on the editor, on nothing.
  EXPECT_EQ(rests, 6);
}

TEST_F(Hover, OffFocusesNothingAndStartsAfresh) {
  lock_tiles(scene.app)->grid.hover = false;
  EXPECT_EQ(rest({on_a, on_a, on_a}), std::vector<desktop::WindowId>{});
  lock_tiles(scene.app)->grid.hover = true;
  EXPECT_EQ(rest({on_a, on_a}), std::vector{a});
}

TEST_F(Hover, AnOwnedWindowOfThisProgramStandsForItsOwner) {
  desktop::MemoryWindow overlay;
  overlay.title = "HUD";
  overlay.executable = "/usr/bin/selvanite";
  overlay.process = ::getpid();
  overlay.owner = b;
  overlay.frame = {520, 20, 100, 100};
  scene.screen.open(overlay);
  EXPECT_EQ(rest({on_b, on_b}), std::vector{b});
  // Another program's owned window counts as itself (and is no table).
  overlay.process = ::getpid() + 1;
  overlay.frame = {20, 20, 100, 100};
  scene.screen.open(overlay);
  EXPECT_EQ(rest({on_a, on_a}), std::vector<desktop::WindowId>{});
}

}  // namespace
}  // namespace selvanite::tiles
