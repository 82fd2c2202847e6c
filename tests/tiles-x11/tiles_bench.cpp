// What table management costs. On the memory desktop and on X11 (Xvfb + openbox, two monitors of
// 960 x 1080 cut in 2 x 3 cells each, fake table clients):
// - one tiles tick with 24 tables (two per cell), automatic placement on, alone and among 24
//   other windows: aim under 1 ms of CPU per tick on X11;
// - the idle cost of the tiles and move-hook threads over 60 s with 12 tables placed and
//   automatic placement on: aim under 0.2 % of one core;
// - place all tables with 24 tables moving: the answer once the window manager has applied the
//   moves, bounded at 0.5 s;
// - the snap: from the release of the mouse button to the dropped table and the one it swapped
//   with at rest in their cells: aim under 50 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <thread>

#include "../support/environment.h"
#include "desktop/memory.h"
#include "desktop/x11.h"
#include "hud/hud_state.h"
#include "shell/testing/fake_app.h"
#include "support/outside.h"
#include "support/proc_stats.h"
#include "support/x_session.h"
#include "tiles/cells.h"
#include "tiles/place_tables.h"
#include "tiles/snap_on_drop.h"
#include "tiles/tables.h"
#include "tiles/tiles_loop.h"
#include "tiles/tiles_state.h"
#include "tools/fake_table_client.h"

// Last: Xlib's macros (None, Status) would clash with the test libraries' names.
#include <X11/Xlib.h>

namespace {

using namespace selvanite;
using namespace std::chrono_literals;
using desktop::Rect;

const std::map<std::string, std::uint32_t> six_each{{"LEFT", 6}, {"RIGHT", 6}};

shell::AppHandle program_state(bool auto_place) {
  shell::AppHandle app(std::make_shared<shell::testing::FakeApp>());
  tiles::TilesState state;
  state.grid.cells = six_each;
  state.grid.auto_place = auto_place;
  app.manage(std::move(state));
  app.manage(hud::HudState{});  // the HUD off: every table counts as played
  return app;
}

// Whether every cell holds two tables.
bool two_per_cell(desktop::Desktop& d) {
  tiles::Grid grid;
  grid.cells = six_each;
  const auto cells = tiles::all_cells(d, grid);
  std::vector<int> counts(cells.size(), 0);
  for (const auto& table : tiles::collect_tables(d)) {
    if (const auto cell = tiles::cell_of_rect(table.rect, cells)) ++counts[*cell];
  }
  return !cells.empty() && std::ranges::all_of(counts, [](int n) { return n == 2; });
}

// Places the tables two per cell and waits until the window manager has moved them all
// (`settled`), then measures the steady tick: nothing new, nothing to put back or to split.
void run_ticks(benchmark::State& state, desktop::Desktop& d, const std::function<bool()>& settled) {
  const auto app = program_state(true);
  auto now = tiles::Clock::now();
  (void)tiles::place_tables(app, d);
  if (!settled()) {
    state.SkipWithError("the tables did not settle two per cell");
    return;
  }
  tiles::tiles_tick(app, d, now);
  for (auto _ : state) {
    now += 1s;
    tiles::tiles_tick(app, d, now);
  }
  state.counters["tables"] = static_cast<double>(tiles::collect_tables(d).size());
}

void BM_tiles_tick_memory(benchmark::State& state) {
  desktop::MemoryDesktop d;
  d.set_monitors({{"LEFT", {0, 0, 960, 1080}, {0, 0, 960, 1080}, true},
                  {"RIGHT", {960, 0, 960, 1080}, {960, 0, 960, 1080}, false}});
  for (int i = 0; i < 48; ++i) {
    desktop::MemoryWindow w;
    const bool table = i % 2 == 0;
    w.title = table ? "Winamax Lyon " + std::to_string(i) : "Document " + std::to_string(i);
    w.executable = table ? "C:\\Winamax\\Winamax.exe" : "/usr/bin/editor";
    w.frame = {10 * i, 10 * i, 640, 480};
    d.open(w);
  }
  run_ticks(state, d, [&] { return two_per_cell(d); });
}
BENCHMARK(BM_tiles_tick_memory)->Unit(benchmark::kMicrosecond);

// --- X11 ---

struct X11Scene {
  std::unique_ptr<selv_test::XSession> session;
  std::vector<std::unique_ptr<tools::FakeTableClient>> clients;  // [0], [1]: tables; [2]: others
  std::vector<std::uint64_t> tables;                             // 12 of each table client
  std::unique_ptr<desktop::Desktop> desktop;
  std::unique_ptr<x11_testing::Outside> hand;
  std::optional<shell::AppHandle> running;  // the state of the tiles and move-hook threads
};

X11Scene* made_scene = nullptr;

X11Scene& x11() {
  static X11Scene* scene = [] {
    auto* s = new X11Scene();
    s->session = selv_test::XSession::start();
    if (!s->session) return s;
    const std::string display = s->session->display();
    s->session->split_screen("LEFT", "RIGHT");
    for (const char* executable : {"Winamax.exe", "Winamax.exe", "editor"}) {
      tools::FakeTableClient::Options options;
      options.executable_name = executable;
      options.display = display;
      s->clients.push_back(tools::FakeTableClient::start(options));
    }
    for (int i = 0; i < 24; ++i) {
      s->tables.push_back(s->clients[static_cast<std::size_t>(i / 12)]->open("t" + std::to_string(i), 640, 480,
                                                                             "Winamax Lyon " + std::to_string(i)));
      s->clients[2]->open("w" + std::to_string(i), 300, 200, "Document " + std::to_string(i));
    }
    auto connected = desktop::connect_x11(display);
    if (!connected) return s;
    s->desktop = std::move(*connected);
    s->hand = std::make_unique<x11_testing::Outside>(display);
    if (!s->session->wait_until([&] { return tiles::collect_tables(*s->desktop).size() == 24; }, 60s)) {
      std::cerr << "not every table is managed\n";
    }
    return s;
  }();
  made_scene = scene;
  return *scene;
}

void tick_x11(benchmark::State& state, bool other_windows) {
  auto& scene = x11();
  if (!scene.desktop) {
    state.SkipWithError("no X session");
    return;
  }
  if (!other_windows) scene.clients[2]->stop();
  run_ticks(state, *scene.desktop,
            [&] { return scene.session->wait_until([&] { return two_per_cell(*scene.desktop); }, 30s); });
  state.counters["windows"] = static_cast<double>(scene.desktop->windows(desktop::Facts::owner).size());
}

// A busy desktop: 24 other windows besides the tables.
void BM_tiles_tick_x11_busy(benchmark::State& state) { tick_x11(state, true); }
BENCHMARK(BM_tiles_tick_x11_busy)->Unit(benchmark::kMicrosecond);

// The tables alone (the other windows are closed from here on).
void BM_tiles_tick_x11(benchmark::State& state) { tick_x11(state, false); }
BENCHMARK(BM_tiles_tick_x11)->Unit(benchmark::kMicrosecond);

// Place all tables as the Tables page asks for it: 24 tables, each round a grid that moves them
// all; the answer waits until the window manager has applied the moves (0.5 s at most).
void BM_tables_place_answer(benchmark::State& state) {
  auto& scene = x11();
  if (!scene.desktop) {
    state.SkipWithError("no X session");
    return;
  }
  const auto app = program_state(false);
  double worst = 0;
  std::size_t round = 0;
  for (auto _ : state) {
    const std::uint32_t count = round++ % 2 == 0 ? 4 : 6;
    tiles::lock_tiles(app)->grid.cells = {{"LEFT", count}, {"RIGHT", count}};
    const auto start = std::chrono::steady_clock::now();
    const auto answer = tiles::tables_place(app, *scene.desktop);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(answer);
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_tables_place_answer)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Starts the tiles and move-hook threads once, as setup does, on twelve tables.
bool start_threads(X11Scene& scene) {
  if (scene.running) return true;
  if (!scene.desktop) return false;
  scene.clients[1]->stop();  // twelve tables left
  selv_test::set_env("DISPLAY", scene.session->display().c_str());
  scene.running = program_state(true);
  // Placed as the program places tables that are open when automatic placement comes on.
  (void)tiles::place_tables(*scene.running, *scene.desktop);
  for (const auto body : {tiles::tiles_loop, tiles::move_hook_thread}) {
    std::thread([body, app = *scene.running] { body(app); }).detach();
  }
  return true;
}

void BM_idle_threads_60s(benchmark::State& state) {
  auto& scene = x11();
  if (!start_threads(scene)) {
    state.SkipWithError("no X session");
    return;
  }
  std::this_thread::sleep_for(3s);  // settled
  double share = 0;
  for (auto _ : state) {
    const double before = selv_test::own_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(60s);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    share = (selv_test::own_cpu_seconds() - before) / wall;
    state.SetIterationTime(wall);
  }
  state.counters["cpu_percent_of_one_core"] = share * 100;
}
BENCHMARK(BM_idle_threads_60s)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

bool fitted(const std::optional<Rect>& frame, Rect cell) {
  return frame && frame->x == cell.x && frame->width == cell.width &&
         frame->y == cell.y + (cell.height - frame->height) / 2;
}

void BM_snap_latency(benchmark::State& state) {
  auto& scene = x11();
  if (!start_threads(scene)) {
    state.SkipWithError("no X session");
    return;
  }
  auto& hand = *scene.hand;
  const auto cells = tiles::all_cells(*scene.desktop, tiles::lock_tiles(*scene.running)->grid);
  const auto cell_of = [&](std::uint64_t table) { return tiles::cell_of_rect(*hand.frame_of(table), cells); };
  const std::uint64_t a = scene.tables[0];
  const std::uint64_t b = scene.tables[1];
  double worst = 0;
  for (auto _ : state) {
    const std::size_t from = *cell_of(a);
    const std::size_t to = *cell_of(b);
    const Rect frame = *hand.frame_of(a);
    const desktop::Point grip{frame.x + frame.width / 2, frame.y + 6};
    hand.move_pointer(grip);
    hand.button(1, true);
    const desktop::Point drop{cells[to].x + cells[to].width / 2, cells[to].y + cells[to].height / 2};
    for (int i = 1; i <= 10; ++i) {
      std::this_thread::sleep_for(10ms);
      hand.move_pointer({grip.x + (drop.x - grip.x) * i / 10, grip.y + (drop.y - grip.y) * i / 10});
    }
    std::this_thread::sleep_for(10ms);
    hand.button(1, false);  // returns once the server has the release
    const auto released = std::chrono::steady_clock::now();
    while (!(fitted(hand.frame_of(a), cells[to]) && fitted(hand.frame_of(b), cells[from]))) {
      if (std::chrono::steady_clock::now() - released > 2s) {
        state.SkipWithError("the tables did not swap");
        return;
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - released).count();
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_snap_latency)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  // The tiles and move-hook threads run for ever, as in the program: end the session under them
  // quietly, then the process without waiting for them.
  XSetIOErrorHandler([](Display*) -> int { std::_Exit(0); });
  if (made_scene != nullptr) {
    made_scene->clients.clear();
    made_scene->session.reset();
  }
  std::_Exit(0);
}
