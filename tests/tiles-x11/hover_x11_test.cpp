// Hover focus on a real X server (Xvfb + openbox) with fake Winamax tables: the hover thread runs
// in this process as setup starts it, and the pointer is put in place by XWarpPointer, as a
// program, a remote desktop or a tool that injects absolute motion does: no raw motion comes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "hud/hud_state.h"
#include "table_moves_fixture.h"
#include "tiles/hover_focus.h"
#include "tiles/tiles_state.h"

// After GoogleTest, whose names Xlib's macros (Bool, None) would take.
#include <X11/Xlib.h>

namespace selvanite::tiles::testing {
namespace {

using namespace std::chrono_literals;
using desktop::WindowId;

class HoverX11 : public MoveHookX11 {
 protected:
  void SetUp() override {
    MoveHookX11::SetUp();
    TilesState tiles;
    tiles.grid.hover = true;
    app.manage(std::move(tiles));
    app.manage(hud::HudState{});
  }
  // The thread never ends; it lives on with the test process and keeps its connection to the
  // display, which the environment's tear-down takes away. A write on it then ends the process with
  // the tests' verdict, not with SIGPIPE or Xlib's exit(1).
  void start_hover() {
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler([](Display*) -> int { std::_Exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1); });
    std::thread([app = app] { hover_loop(app); }).detach();
  }
  bool active(WindowId window) {
    return eventually([&] { return hand->active_window() == window; }, 5000ms);
  }

  shell::AppHandle app{std::make_shared<shell::testing::FakeApp>()};
};

TEST_F(HoverX11, FocusFollowsEveryPointerMoveWarpsIncluded) {
  const WindowId a = open("a", "Winamax Lyon 1", {100, 100, 640, 480});
  const WindowId b = open("b", "Winamax Lyon 2", {900, 100, 640, 480});
  const desktop::Point on_a = middle(*hand->frame_of(a));
  const desktop::Point on_b = middle(*hand->frame_of(b));
  const desktop::Point bare_desktop{1500, 900};
  hand->warp_pointer(bare_desktop);
  ASSERT_TRUE(screen->focus(b));
  ASSERT_TRUE(active(b));
  start_hover();

  {
    SCOPED_TRACE("warped onto a table that is not in front: it gets the keyboard");
    hand->warp_pointer(on_a);
    EXPECT_TRUE(active(a));
  }
  {
    SCOPED_TRACE("another table takes the keyboard while the pointer stays: once per visit");
    ASSERT_TRUE(screen->focus(b));
    ASSERT_TRUE(active(b));
  }
  {
    SCOPED_TRACE("a 0.4 s excursion to the desktop and back to the same spot: a new visit");
    // The player stays a moment first: the focus change has been seen, nothing else moves.
    std::this_thread::sleep_for(250ms);
    hand->warp_pointer(bare_desktop);
    std::this_thread::sleep_for(400ms);  // the excursion itself
    hand->warp_pointer(on_a);
    EXPECT_TRUE(active(a));
  }
  {
    SCOPED_TRACE("warped straight from one table to the other");
    hand->warp_pointer(on_b);
    EXPECT_TRUE(active(b));
  }
  lock_tiles(app)->grid.hover = false;
}

}  // namespace
}  // namespace selvanite::tiles::testing
