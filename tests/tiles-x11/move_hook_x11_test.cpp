// Moves and resizes of table windows on a real X server (Xvfb + openbox): the start and end that
// the desktop reports for a drag made with XTest, and the snap that follows a drop.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "desktop/x11.h"
#include "support/outside.h"
#include "hud/hud_state.h"
#include "shell/testing/fake_app.h"
#include "support/x_session.h"
#include "tiles/cells.h"
#include "tiles/shared_values.h"
#include "tiles/snap_on_drop.h"
#include "tiles/tiles_state.h"
#include "tiles/window_moves.h"
#include "tools/fake_table_client.h"

namespace selvanite::tiles {
namespace {

using desktop::DesktopEvent;
using desktop::EventKind;
using desktop::WindowId;
using std::chrono::milliseconds;
using x11_testing::Outside;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new selv_test::XEnvironment);

// Watches the moves on a thread of its own with its own desktop, as the move-hook thread does, so
// that each event is read as soon as it arrives; optionally hands each one to the snap.
class Listener {
 public:
  Listener(const std::string& display, std::optional<shell::AppHandle> snap_to)
      : m_thread([this, display, snap_to] { run(display, snap_to); }) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_ready.has_value(); });
  }
  ~Listener() {
    m_stop = true;
    m_thread.join();
  }
  [[nodiscard]] bool watching() {
    const std::lock_guard lock(m_mutex);
    return m_ready.value_or(false);
  }
  // The events until a move's end has arrived, or the time is up.
  std::vector<DesktopEvent> until_end(milliseconds timeout = milliseconds(3000)) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout,
                       [&] { return !m_events.empty() && m_events.back().kind == EventKind::move_size_end; });
    return std::exchange(m_events, {});
  }

 private:
  void run(const std::string& display, const std::optional<shell::AppHandle>& snap_to) {
    auto connected = desktop::connect_x11(display);
    const bool ok = connected && (*connected)->watch(desktop::Watch::move_size);
    {
      const std::lock_guard lock(m_mutex);
      m_ready = ok;
    }
    m_changed.notify_all();
    if (!ok) return;
    desktop::Desktop& d = **connected;
    while (!m_stop) {
      (void)d.wait_for_events(milliseconds(20));
      for (const auto& e : d.take_events()) {
        if (snap_to) on_move_size(*snap_to, d, e);
        const std::lock_guard lock(m_mutex);
        m_events.push_back(e);
      }
      m_changed.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::optional<bool> m_ready;
  std::vector<DesktopEvent> m_events;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class MoveHookX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto connected = desktop::connect_x11(display());
    ASSERT_TRUE(connected) << connected.error().text;
    screen = std::move(*connected);
    hand = std::make_unique<Outside>(display());
    ASSERT_TRUE(hand->connected());
    tools::FakeTableClient::Options options;
    options.executable_name = "Winamax.exe";
    options.display = display();
    client = tools::FakeTableClient::start(options);
    ASSERT_NE(client, nullptr);
  }

  static const std::string& display() { return selv_test::XEnvironment::session().display(); }
  static bool eventually(const std::function<bool()>& done, milliseconds timeout) {
    return selv_test::XEnvironment::session().wait_until(done, timeout);
  }

  void listen(std::optional<shell::AppHandle> snap_to = std::nullopt) {
    listener = std::make_unique<Listener>(display(), std::move(snap_to));
    ASSERT_TRUE(listener->watching()) << "XInput 2.2 raw events";
  }

  // Opens a table and, once the window manager shows it, puts its frame at `frame`.
  WindowId open(const std::string& name, const std::string& title, Rect frame) {
    const WindowId id = client->open(name, 640, 480, title);
    EXPECT_NE(id, 0U);
    EXPECT_TRUE(eventually(
        [&] {
          const auto info = screen->window(id);
          return info && info->visible && hand->frame_of(id) && screen->frame(id) == hand->frame_of(id);
        },
        milliseconds(10000)));
    EXPECT_TRUE(place_window(*screen, id, frame));
    EXPECT_TRUE(eventually([&] { return hand->frame_of(id) == frame; }, milliseconds(10000))) << title;
    return id;
  }

  // A point on the title bar of a frame.
  static desktop::Point title_bar(Rect frame) { return {frame.x + frame.width / 2, frame.y + 6}; }

  std::unique_ptr<desktop::Desktop> screen;
  std::unique_ptr<Outside> hand;
  std::unique_ptr<tools::FakeTableClient> client;
  std::unique_ptr<Listener> listener;
};

TEST_F(MoveHookX11, ADragByTheTitleBarIsOneStartWithTheFrameBeforeAndOneEnd) {
  const Rect before{100, 100, 640, 480};
  const WindowId table = open("a", "Winamax Lyon 1", before);
  listen();

  hand->drag(title_bar(before), {title_bar(before).x + 600, title_bar(before).y + 300});
  const auto events = listener->until_end();
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0].kind, EventKind::move_size_start);
  EXPECT_EQ(events[0].window, table);
  EXPECT_EQ(events[0].frame, before);
  EXPECT_EQ(events[1].kind, EventKind::move_size_end);
  EXPECT_EQ(events[1].window, table);
  EXPECT_EQ(hand->frame_of(table), (Rect{700, 400, 640, 480}));
}

TEST_F(MoveHookX11, AResizeByTheCornerIsAMoveToo) {
  const Rect before{200, 150, 640, 480};
  const WindowId table = open("b", "Winamax Lyon 2", before);
  listen();
  const desktop::Point corner{before.x + before.width - 2, before.y + before.height - 2};
  hand->drag(corner, {corner.x + 120, corner.y + 60});
  const auto events = listener->until_end();
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0].kind, EventKind::move_size_start);
  EXPECT_EQ(events[0].frame, before);
  EXPECT_EQ(events[1].kind, EventKind::move_size_end);
  EXPECT_EQ(events[1].window, table);
  const auto after = hand->frame_of(table);
  ASSERT_TRUE(after);
  EXPECT_GT(after->width, before.width);
}

TEST_F(MoveHookX11, ClicksOtherButtonsAndWindowsThatMoveThemselvesAreNoMove) {
  const Rect before{300, 200, 640, 480};
  const WindowId table = open("c", "Winamax Lyon 3", before);
  listen();

  // A click on the title bar, without moving.
  hand->move_pointer(title_bar(before));
  hand->button(1, true);
  hand->button(1, false);
  // The middle button dragged over the window.
  hand->drag({before.x + 300, before.y + 200}, {before.x + 500, before.y + 300}, 2);
  // Button 1 held on the empty desktop while the client moves its own window.
  hand->move_pointer({1900, 1070});
  hand->button(1, true);
  client->send("move c 50 60 600 400");
  ASSERT_TRUE(eventually([&] { return hand->frame_of(table) != before; }, milliseconds(5000)));
  hand->button(1, false);

  EXPECT_TRUE(listener->until_end(milliseconds(500)).empty());
}

class SnapX11 : public MoveHookX11 {
 protected:
  void SetUp() override {
    MoveHookX11::SetUp();
    app.manage(TilesState{});
    app.manage(hud::HudState{});
    *lock_move_start() = std::nullopt;
    // The whole screen as one monitor, cut in 2 x 2 cells of 960 x 540.
    const auto monitors = screen->monitors();
    ASSERT_FALSE(monitors.empty());
    for (const auto& m : monitors) lock_tiles(app)->grid.cells[m.name] = m.rect == Rect{0, 0, 1920, 1080} ? 4 : 0;
    cells = all_cells(*screen, lock_tiles(app)->grid);
    ASSERT_EQ(cells.size(), 4U);
  }

  shell::AppHandle app{std::make_shared<shell::testing::FakeApp>()};
  std::vector<Rect> cells;
};

TEST_F(SnapX11, ATableDroppedOnAnotherSwapsWithIt) {
  const WindowId dragged = open("d", "Winamax Lyon 4", fit_in_cell(640, 480, cells[0]));
  const WindowId occupant = open("e", "Winamax Lyon 5", fit_in_cell(640, 480, cells[3]));
  const Rect from = *hand->frame_of(dragged);
  const Rect occupied = *hand->frame_of(occupant);
  listen(app);

  hand->drag(title_bar(from), {1500, 700});
  ASSERT_EQ(listener->until_end().size(), 2U);
  EXPECT_TRUE(eventually(
      [&] {
        return hand->frame_of(dragged) == fit_in_cell(from.width, from.height, cells[3]) &&
               hand->frame_of(occupant) == fit_in_cell(occupied.width, occupied.height, cells[0]);
      },
      milliseconds(3000)))
      << "dragged at " << hand->frame_of(dragged)->x << "," << hand->frame_of(dragged)->y;
  EXPECT_EQ(*lock_move_start(), std::nullopt);
}

TEST_F(SnapX11, WithShiftHeldTheTableStaysWhereItWasDropped) {
  const WindowId dragged = open("f", "Winamax Lyon 6", fit_in_cell(640, 480, cells[0]));
  const Rect from = *hand->frame_of(dragged);
  listen(app);

  const desktop::Point grip = title_bar(from);
  hand->move_pointer(grip);
  hand->button(1, true);
  for (int i = 1; i <= 10; ++i) {
    std::this_thread::sleep_for(milliseconds(15));  // paced like a hand
    hand->move_pointer({grip.x + 100 * i, grip.y + 40 * i});
  }
  std::this_thread::sleep_for(milliseconds(15));
  hand->key("Shift_L", true);
  hand->button(1, false);
  // The drop reads Shift as it is when the drop is handled, a moment after the release.
  ASSERT_EQ(listener->until_end().size(), 2U);
  std::this_thread::sleep_for(milliseconds(300));
  hand->key("Shift_L", false);
  const Rect dropped{from.x + 1000, from.y + 400, from.width, from.height};
  EXPECT_EQ(hand->frame_of(dragged), dropped);
}

}  // namespace
}  // namespace selvanite::tiles
