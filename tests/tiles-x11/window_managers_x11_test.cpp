// Table management under the window managers that players run: openbox, xfwm4 (its compositor off
// and on) and mutter. Each keeps the conventions in its own way (xfwm4 has no restack request,
// mutter ignores the removal of the hidden state), and each request must take a route that the
// manager running honours. One session per test, of the manager in the test's name.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "hud/hud_state.h"
#include "pop/raise_step.h"
#include "pop/shell_hook.h"
#include "shell/testing/fake_app.h"
#include "support/x11_desktop_test.h"
#include "tiles/cells.h"
#include "tiles/place_tables.h"
#include "tiles/shared_values.h"
#include "tiles/table_stepping.h"
#include "tiles/tiles_state.h"

namespace selvanite::tiles {
namespace {

using desktop::Rect;
using desktop::WindowId;
using selv_test::WindowManager;
using selv_test::XSessionOptions;
using namespace std::chrono_literals;

struct Manager {
  const char* name;
  XSessionOptions options;
};

void PrintTo(const Manager& m, std::ostream* os) { *os << m.name; }

const Manager openbox{"openbox", {}};
const Manager xfwm4{"xfwm4", {.window_manager = true, .compositor = false, .manager = WindowManager::xfwm4}};
const Manager xfwm4_composing{"xfwm4_composing",
                              {.window_manager = true, .compositor = true, .manager = WindowManager::xfwm4}};
const Manager mutter{"mutter", {.window_manager = true, .compositor = false, .manager = WindowManager::mutter}};

std::string manager_name(const ::testing::TestParamInfo<Manager>& info) { return info.param.name; }

class UnderManager : public selv_test::X11DesktopTest, public ::testing::WithParamInterface<Manager> {
 protected:
  void SetUp() override {
    use_session(GetParam().options);
    X11DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    app.manage(TilesState{});
    app.manage(hud::HudState{});
    *lock_pop_state() = PopState{};
    *lock_last_input() = std::nullopt;
    c = client("Winamax.exe");
    ASSERT_NE(c, nullptr);
  }

  // A table whose frame the window manager has put at `frame`. The frame as the desktop reads it:
  // mutter's frame window reaches beyond the decorations, into an invisible border.
  WindowId table(const std::string& name, const std::string& title, Rect frame) {
    const WindowId id = c->open(name, frame.width, frame.height, title);
    EXPECT_NE(id, 0U) << name;
    // Framed: the decorations' sizes are known, from which the client's size for a frame follows.
    EXPECT_TRUE(eventually([&] {
      const auto info = listed(id);
      const auto frame_now = m_desktop->frame(id);
      return info && info->visible && frame_now && frame_now != m_desktop->client_rect(id);
    })) << name
        << ": " << describe(id) << " " << ::testing::PrintToString(c->lines());
    // Each manager hands a new window the keyboard, mutter at times only after the next window
    // has opened and taken it: the keyboard would then move from the table in use in the middle
    // of a case, whatever the case does.
    EXPECT_TRUE(eventually([&] { return m_desktop->foreground() == id; })) << name << " never got the keyboard";
    EXPECT_TRUE(m_desktop->move_resize(id, frame));
    EXPECT_TRUE(eventually([&] { return m_desktop->frame(id) == frame; })) << name << ": " << describe(id);
    return id;
  }

  // The windows named, front to back as the window manager stacks them.
  std::vector<WindowId> order_of(const std::vector<WindowId>& ours) {
    std::vector<WindowId> order;
    for (const auto& info : m_desktop->windows(desktop::Facts::state)) {
      if (std::ranges::find(ours, info.id) != ours.end()) order.push_back(info.id);
    }
    return order;
  }

  // The windows, opened in this order, stand front to back the other way round, the last one
  // opened with the keyboard.
  void opened_in_turn(const std::vector<WindowId>& windows) {
    const std::vector<WindowId> front_to_back(windows.rbegin(), windows.rend());
    ASSERT_TRUE(eventually([&] { return order_of(windows) == front_to_back; }))
        << ::testing::PrintToString(order_of(windows));
    if (m_desktop->foreground() != windows.back()) {
      ASSERT_TRUE(m_desktop->focus(windows.back()));
    }
    ASSERT_EQ(order_of(windows), front_to_back);
  }

  shell::AppHandle app{std::make_shared<shell::testing::FakeApp>()};
  std::unique_ptr<tools::FakeTableClient> c;
};

class Restacking : public UnderManager {};
class Restoring : public UnderManager {};
class Flashing : public UnderManager {};

// The pop brings a waiting table above the table in use, which keeps the keyboard.
TEST_P(Restacking, AWaitingTableComesAboveTheTableInUseWithoutTheKeyboard) {
  const WindowId waiting = table("waiting", "Winamax Lyon 1", Rect{100, 100, 640, 480});
  const WindowId in_use = table("in_use", "Winamax Lyon 2", Rect{300, 200, 640, 480});
  ASSERT_NO_FATAL_FAILURE(opened_in_turn({waiting, in_use}));
  const Instant now = Clock::now();
  {
    auto pop = lock_pop_state();
    pop->enabled = true;
    pop->queue.push_back(WaitingTable{now, std::nullopt, waiting});
  }
  pop::raise_step(*m_desktop, in_use, now);
  EXPECT_TRUE(eventually([&] {
    return order_of({waiting, in_use}) == std::vector<WindowId>{waiting, in_use};
  })) << "the waiting table comes up";
  EXPECT_EQ(m_desktop->foreground(), in_use) << "without the keyboard";
  EXPECT_EQ(m_outside->active_window(), in_use);
}

// Next in stack brings each table of a pile to the front in turn: the front one goes to the back.
TEST_P(Restacking, NextInStackBringsEachTableOfAPileOfThreeToTheFront) {
  const auto monitors = m_desktop->monitors();
  ASSERT_FALSE(monitors.empty());
  lock_tiles(app)->grid.cells = {{monitors.front().name, 1}};
  const Rect cell = all_cells(*m_desktop, lock_tiles(app)->grid).at(0);
  const Rect pile = fit_in_cell(640, 480, cell);
  const WindowId d = table("d", "Winamax Lyon 3", pile);
  const WindowId b = table("b", "Winamax Lyon 2", pile);
  const WindowId a = table("a", "Winamax Lyon 1", pile);
  ASSERT_NO_FATAL_FAILURE(opened_in_turn({d, b, a}));
  for (const auto& expected :
       {std::vector<WindowId>{b, d, a}, std::vector<WindowId>{d, a, b}, std::vector<WindowId>{a, b, d}}) {
    step_in_stack(app, *m_desktop, +1);
    EXPECT_TRUE(eventually([&] {
      return order_of({a, b, d}) == expected && m_desktop->foreground() == expected[0];
    })) << ::testing::PrintToString(order_of({a, b, d}))
        << " for " << ::testing::PrintToString(expected);
  }
}

// Place all restores a minimised table where the player can see it, and the keyboard stays with
// the table in use.
TEST_P(Restoring, PlaceAllRestoresAMinimisedTableWithoutTheKeyboard) {
  const auto monitors = m_desktop->monitors();
  ASSERT_FALSE(monitors.empty());
  lock_tiles(app)->grid.cells = {{monitors.front().name, 2}};
  const std::vector<Rect> cells = all_cells(*m_desktop, lock_tiles(app)->grid);
  const WindowId minimised = table("minimised", "Winamax Lyon 1", Rect{1000, 100, 640, 480});
  const WindowId in_use = table("in_use", "Winamax Lyon 2", fit_in_cell(640, 480, cells[0]));
  ASSERT_NO_FATAL_FAILURE(opened_in_turn({minimised, in_use}));
  c->send("minimise minimised");
  ASSERT_TRUE(eventually([&] { return m_desktop->window(minimised)->minimised; }));

  EXPECT_EQ(place_tables(app, *m_desktop), std::vector<std::string>{});
  EXPECT_TRUE(eventually([&] {
    const auto info = m_desktop->window(minimised);
    return info && !info->minimised && info->frame == fit_in_cell(640, 480, cells[1]);
  })) << describe(minimised);
  EXPECT_TRUE(eventually([&] { return m_desktop->foreground() == in_use; })) << "the keyboard stays";
  EXPECT_EQ(m_outside->active_window(), in_use);
}

// Wine asks for attention with a request to the root that only clients watching the root's
// structure see; some managers act on it, some (openbox) do not. Either way the table waits on the
// player, once, and comes up over the table in use.
TEST_P(Flashing, ATableThatAsksAsWineDoesWaitsAndComesUp) {
  const WindowId waiting = table("waiting", "Winamax Lyon 1", Rect{100, 100, 640, 480});
  const WindowId in_use = table("in_use", "Winamax Lyon 2", Rect{300, 200, 640, 480});
  ASSERT_NO_FATAL_FAILURE(opened_in_turn({waiting, in_use}));
  lock_pop_state()->enabled = true;
  ASSERT_TRUE(m_desktop->watch(desktop::Watch::flashes).has_value());
  EXPECT_TRUE(m_desktop->take_events().empty());

  c->send("flash waiting");
  std::vector<WindowId> flashed;
  const auto take = [&] {
    for (const auto& event : m_desktop->take_events()) {
      if (event.kind != desktop::EventKind::flash) continue;
      flashed.push_back(event.window);
      pop::on_flash(*m_desktop, event.window, Clock::now());
    }
  };
  EXPECT_TRUE(eventually([&] {
    take();
    return !flashed.empty();
  }));
  // Whatever the manager made of the request has reached the desktop after a round trip of the
  // client's and one of the desktop's.
  ASSERT_TRUE(c->sync());
  (void)m_desktop->foreground();
  take();
  EXPECT_EQ(flashed, std::vector<WindowId>{waiting}) << "one flash";
  {
    const auto pop = lock_pop_state();
    ASSERT_EQ(pop->queue.size(), 1U) << "the urgent hotkey's table";
    EXPECT_EQ(pop->queue.front().hwnd, waiting);
  }
  pop::raise_step(*m_desktop, in_use, Clock::now());
  EXPECT_TRUE(eventually([&] { return order_of({waiting, in_use}) == std::vector<WindowId>{waiting, in_use}; }));
}

INSTANTIATE_TEST_SUITE_P(Managers, Restacking, ::testing::Values(openbox, xfwm4, xfwm4_composing, mutter),
                         manager_name);
INSTANTIATE_TEST_SUITE_P(Managers, Restoring, ::testing::Values(openbox, xfwm4, mutter), manager_name);
INSTANTIATE_TEST_SUITE_P(Managers, Flashing, ::testing::Values(openbox, xfwm4, mutter), manager_name);

}  // namespace
}  // namespace selvanite::tiles
