#include "table_moves_fixture.h"

#include "desktop/x11.h"
#include "hud/hud_state.h"
#include "support/x_session.h"
#include "tiles/cells.h"
#include "tiles/shared_values.h"
#include "tiles/snap_on_drop.h"
#include "tiles/tiles_state.h"
#include "tiles/window_moves.h"

namespace selvanite::tiles::testing {

using desktop::DesktopEvent;
using desktop::EventKind;
using desktop::WindowId;
using std::chrono::milliseconds;

// One X session for the whole test binary.
const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new selv_test::XEnvironment);

Listener::Listener(const std::string& display, std::optional<shell::AppHandle> snap_to)
    : m_thread([this, display, snap_to] { run(display, snap_to); }) {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return m_ready.has_value(); });
}

Listener::~Listener() {
  m_stop = true;
  m_thread.join();
}

bool Listener::watching() {
  const std::lock_guard lock(m_mutex);
  return m_ready.value_or(false);
}

std::vector<DesktopEvent> Listener::until_end(milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  m_changed.wait_for(lock, timeout,
                     [&] { return !m_events.empty() && m_events.back().kind == EventKind::move_size_end; });
  return std::exchange(m_events, {});
}

void Listener::run(const std::string& display, const std::optional<shell::AppHandle>& snap_to) {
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

void MoveHookX11::SetUp() {
  auto connected = desktop::connect_x11(display());
  ASSERT_TRUE(connected) << connected.error().text;
  screen = std::move(*connected);
  hand = std::make_unique<x11_testing::Outside>(display());
  ASSERT_TRUE(hand->connected());
  tools::FakeTableClient::Options options;
  options.executable_name = "Winamax.exe";
  options.display = display();
  client = tools::FakeTableClient::start(options);
  ASSERT_NE(client, nullptr);
}

const std::string& MoveHookX11::display() { return selv_test::XEnvironment::session().display(); }

bool MoveHookX11::eventually(const std::function<bool()>& done, milliseconds timeout) {
  return selv_test::XEnvironment::session().wait_until(done, timeout);
}

void MoveHookX11::listen(std::optional<shell::AppHandle> snap_to) {
  listener = std::make_unique<Listener>(display(), std::move(snap_to));
  ASSERT_TRUE(listener->watching()) << "XInput 2.2 raw events";
}

WindowId MoveHookX11::open(const std::string& name, const std::string& title, Rect frame) {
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

void SnapX11::SetUp() {
  MoveHookX11::SetUp();
  app.manage(TilesState{});
  app.manage(hud::HudState{});
  *lock_move_start() = std::nullopt;
  *lock_pop_state() = PopState{};
  const auto monitors = screen->monitors();
  ASSERT_FALSE(monitors.empty());
  for (const auto& m : monitors) lock_tiles(app)->grid.cells[m.name] = m.rect == Rect{0, 0, 1920, 1080} ? 4 : 0;
  cells = all_cells(*screen, lock_tiles(app)->grid);
  ASSERT_EQ(cells.size(), 4U);
}

WindowId SnapX11::open_in(const std::string& name, const std::string& title, std::size_t cell) {
  return open(name, title, fit_in_cell(640, 480, cells[cell]));
}

Rect SnapX11::fitted(WindowId table, std::size_t cell) {
  const auto frame = screen->frame(table);
  return frame ? fit_in_cell(frame->width, frame->height, cells[cell]) : Rect{};
}

}  // namespace selvanite::tiles::testing
