// What the pop, the input guard and the hotkeys cost, on X11 (Xvfb + openbox, fake Winamax tables).
// The loops themselves, in this process (XTest counted as the player's):
// - a flag until the table stands on top: aim median under 300 ms, 95th percentile under 350 ms;
// - a key until the focused client has it, with no guard running, then with the guard idle (aim
//   under +0.2 ms) and with the guard holding input for another table (the key held and passed
//   on; aim under +2 ms), medians of the same run;
// - the idle cost of the pop, hover and guard threads over 60 s, 12 tables, pop and hover on:
//   aim under 0.3 % of one core;
// - the pointer warped onto a table (no raw motion) until hover focus gives it the keyboard: aim
//   40 to 80 ms.
// The program itself, on a display of its own:
// - a hotkey until its effect: next_slot (Ctrl+Alt+ArrowRight, held by openbox, read from the
//   raw keys) until the table's new frame, aim under 20 ms; call (F8) until the click's release at
//   the client, 15 ms hold included, aim under 40 ms; medians;
// - the whole program idle over 60 s (the program and its web processes, main window open,
//   automatic placement, pop and hover on, 12 tables): aim under 0.6 % of one core.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

#include "../support/environment.h"
#include "desktop/x11.h"
#include "hud/hud_state.h"
#include "pop/pop_loop.h"
#include "shell/testing/fake_app.h"
#include "support/outside.h"
#include "support/proc_stats.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "tiles/hover_focus.h"
#include "tiles/shared_values.h"
#include "tiles/tiles_state.h"
#include "tools/fake_table_client.h"

// Last: Xlib's macros (None, Status) would clash with the test libraries' names.
#include <X11/Xlib.h>

namespace {

using namespace selvanite;
using namespace std::chrono_literals;
using desktop::Point;
using desktop::Rect;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The value below which this share of the samples lies (nearest rank).
double percentile(std::vector<double> samples, double share) {
  if (samples.empty()) return 0;
  std::ranges::sort(samples);
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

void report(benchmark::State& state, const std::vector<double>& samples) {
  state.counters["median_ms"] = percentile(samples, 0.5);
  state.counters["p95_ms"] = percentile(samples, 0.95);
  state.counters["max_ms"] = percentile(samples, 1.0);
}

// Where table i of twelve stands: four columns of three rows, 400 x 300, apart.
Rect spot(int i) { return {40 + (i % 4) * 460, 40 + (i / 4) * 340, 400, 300}; }

Point middle(Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Processor time of each thread of a process, in seconds, by thread id: {name, seconds}.
std::map<pid_t, std::pair<std::string, double>> cpu_seconds_of_threads(pid_t pid) {
  std::map<pid_t, std::pair<std::string, double>> threads;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const pid_t tid = std::stoi(entry.path().filename());
    const auto stat = selv_test::process_stat(pid, tid);
    if (!stat) continue;
    threads[tid] = {tid == pid ? stat->name + " (main)" : stat->name, stat->cpu_seconds};
  }
  return threads;
}

// Prints the threads that took the most processor time between two readings, as shares of a core.
void print_busiest_threads(const std::map<pid_t, std::pair<std::string, double>>& before,
                           const std::map<pid_t, std::pair<std::string, double>>& after, double wall) {
  std::vector<std::pair<double, std::string>> busiest;
  for (const auto& [tid, named] : after) {
    const auto earlier = before.find(tid);
    const double spent = named.second - (earlier == before.end() ? 0.0 : earlier->second.second);
    if (spent > 0) busiest.emplace_back(spent / wall * 100, named.first);
  }
  std::ranges::sort(busiest, std::greater{});
  for (std::size_t i = 0; i < std::min<std::size_t>(busiest.size(), 8); ++i) {
    std::fprintf(stderr, "  thread %-23s %.3f %% of one core\n", busiest[i].second.c_str(), busiest[i].first);
  }
}

// --- The loops in this process ---

struct LoopScene {
  std::unique_ptr<selv_test::XSession> session;
  std::unique_ptr<tools::FakeTableClient> client;
  std::vector<std::uint64_t> tables;
  std::unique_ptr<desktop::Desktop> desktop;
  std::unique_ptr<x11_testing::Outside> hand;
  std::optional<shell::AppHandle> running;  // once the pop and hover threads run
};

LoopScene* made_loop_scene = nullptr;

LoopScene& loops() {
  static LoopScene* scene = [] {
    auto* s = new LoopScene();
    made_loop_scene = s;
    s->session = selv_test::XSession::start();
    if (!s->session) return s;
    const std::string display = s->session->display();
    selv_test::set_env("DISPLAY", display.c_str());
    desktop::count_xtest_as_player(true);
    tools::FakeTableClient::Options options;
    options.executable_name = "Winamax.exe";
    options.display = display;
    s->client = tools::FakeTableClient::start(options);
    auto connected = desktop::connect_x11(display);
    if (!s->client || !connected) return s;
    s->desktop = std::move(*connected);
    s->hand = std::make_unique<x11_testing::Outside>(display);
    for (int i = 0; i < 12; ++i) {
      const std::string name = "t" + std::to_string(i);
      s->tables.push_back(s->client->open(name, 400, 300, "Winamax Lyon " + std::to_string(i + 1)));
      const Rect at = spot(i);
      s->client->send("move " + name + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " 400 300");
    }
    // Tables 0 and 1 overlap: 1 stands over 0, whose flag brings it up.
    s->client->send("move t0 " + std::to_string(spot(1).x - 200) + " " + std::to_string(spot(1).y + 100) + " 400 300");
    s->client->sync();
    (void)s->desktop->focus(s->tables[2]);
    s->session->wait_until([&] { return s->desktop->foreground() == s->tables[2]; }, 10s);
    return s;
  }();
  return *scene;
}

// The key's time from XTest until the focused table reports it.
std::vector<double> key_latencies(benchmark::State& state, LoopScene& scene, const std::function<void()>& before) {
  const std::string press = "key t2 press 38 ";
  std::vector<double> samples;
  scene.hand->move_pointer(middle(spot(2)));
  for (auto _ : state) {
    before();
    const auto sent = Clock::now();
    scene.hand->key("a", true);
    if (!scene.client->expect(press, 2s)) {
      state.SkipWithError("the key did not arrive");
      break;
    }
    const auto arrived = Clock::now();
    scene.hand->key("a", false);
    state.SetIterationTime(std::chrono::duration<double>(arrived - sent).count());
    samples.push_back(ms(arrived - sent));
  }
  report(state, samples);
  return samples;
}

void BM_key_to_client_no_program(benchmark::State& state) {
  auto& scene = loops();
  if (!scene.desktop || scene.running) {
    state.SkipWithError(scene.desktop ? "the loops run already" : "no X session");
    return;
  }
  key_latencies(state, scene, [] { std::this_thread::sleep_for(5ms); });
}
BENCHMARK(BM_key_to_client_no_program)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Starts the pop thread (with the shell-hook and guard threads) and the hover thread, pop and
// hover on, as setup does.
bool start_loops(LoopScene& scene) {
  if (scene.running) return true;
  if (!scene.desktop) return false;
  shell::AppHandle app(std::make_shared<shell::testing::FakeApp>());
  tiles::TilesState tiles;
  tiles.grid.pop = true;
  tiles.grid.hover = true;
  app.manage(std::move(tiles));
  app.manage(hud::HudState{});
  tiles::lock_pop_state()->enabled = true;
  scene.running = app;
  std::thread([app] {
    (void)::pthread_setname_np(::pthread_self(), "hover");
    tiles::hover_loop(app);
  }).detach();
  std::thread([app] {
    (void)::pthread_setname_np(::pthread_self(), "pop");
    pop::pop_loop(app);
  }).detach();
  std::this_thread::sleep_for(1s);  // the threads have connected and watch
  return true;
}

void BM_flag_to_top(benchmark::State& state) {
  auto& scene = loops();
  if (!start_loops(scene)) {
    state.SkipWithError("no X session");
    return;
  }
  auto& hand = *scene.hand;
  const std::uint64_t flagged = scene.tables[0];
  const std::uint64_t over = scene.tables[1];
  const auto above = [&](std::uint64_t a, std::uint64_t b) {
    const auto tops = hand.mapped_top_levels();
    return std::ranges::find(tops, hand.top_level_of(a)) < std::ranges::find(tops, hand.top_level_of(b));
  };
  std::vector<double> samples;
  unsigned phase = 0;
  for (auto _ : state) {
    // Unflagged, out of the queue, under the other table again; then a pause that puts the flag
    // at another moment of the pop's 250 ms cycle each time.
    scene.client->send("urgent t0 off");
    std::erase_if(tiles::lock_pop_state()->queue, [&](const auto& entry) { return entry.hwnd == flagged; });
    (void)scene.desktop->raise_no_focus(over);
    if (!scene.session->wait_until([&] { return above(over, flagged); }, 5s)) {
      state.SkipWithError("the covering table did not come up");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + (phase++ * 37) % 250));
    const auto flagged_at = Clock::now();
    scene.client->send("urgent t0 on");
    if (!scene.session->wait_until([&] { return above(flagged, over); }, 5s)) {
      state.SkipWithError("the flagged table did not come up");
      break;
    }
    const auto on_top = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(on_top - flagged_at).count());
    samples.push_back(ms(on_top - flagged_at));
  }
  scene.client->send("urgent t0 off");
  report(state, samples);
}
BENCHMARK(BM_flag_to_top)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_key_to_client_guard_idle(benchmark::State& state) {
  auto& scene = loops();
  if (!start_loops(scene)) {
    state.SkipWithError("no X session");
    return;
  }
  std::this_thread::sleep_for(1s);  // what the flags armed has grown old
  key_latencies(state, scene, [] { std::this_thread::sleep_for(5ms); });
}
BENCHMARK(BM_key_to_client_guard_idle)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Another table (neither in front nor under the cursor) has just come up: input is held, and the
// key is passed on to the focused table.
void BM_key_to_client_guard_armed(benchmark::State& state) {
  auto& scene = loops();
  if (!start_loops(scene)) {
    state.SkipWithError("no X session");
    return;
  }
  const std::uint64_t other = scene.tables[7];
  key_latencies(state, scene, [&] {
    tiles::arm_guard(other, tiles::Clock::now());
    std::this_thread::sleep_for(20ms);  // the guard thread has taken hold
  });
}
BENCHMARK(BM_key_to_client_guard_armed)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Hover focus: the pointer warped (no raw motion, as a program or a remote desktop moves it) from
// one table to the middle of another, until that table is the active window; aim 40 to 80 ms.
void BM_warp_to_hover_focus(benchmark::State& state) {
  auto& scene = loops();
  if (!start_loops(scene)) {
    state.SkipWithError("no X session");
    return;
  }
  tiles::lock_pop_state()->queue.clear();
  std::vector<double> samples;
  int at = 0;
  for (auto _ : state) {
    at = at == 6 ? 7 : 6;  // two tables apart from the flagged pair, in turn
    const std::uint64_t table = scene.tables[static_cast<std::size_t>(at)];
    std::this_thread::sleep_for(300ms);  // the last table's focus has settled, the loop rests
    const auto warped = Clock::now();
    scene.hand->warp_pointer(middle(spot(at)));
    if (!scene.session->wait_until([&] { return scene.hand->active_window() == table; }, 5s)) {
      state.SkipWithError("the table under the pointer did not get the keyboard");
      break;
    }
    const auto focused = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(focused - warped).count());
    samples.push_back(ms(focused - warped));
  }
  report(state, samples);
}
BENCHMARK(BM_warp_to_hover_focus)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_idle_pop_hover_guard_60s(benchmark::State& state) {
  auto& scene = loops();
  if (!start_loops(scene)) {
    state.SkipWithError("no X session");
    return;
  }
  // Idle: no table waits (the last flag's table would otherwise stay queued for up to 30 s, the
  // pop ticking all along).
  tiles::lock_pop_state()->queue.clear();
  scene.hand->move_pointer(middle(spot(5)));
  std::this_thread::sleep_for(2s);  // whatever the moves started has settled
  double share = 0;
  for (auto _ : state) {
    const double before = selv_test::own_cpu_seconds();
    const auto threads_before = cpu_seconds_of_threads(::getpid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(60s);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    share = (selv_test::own_cpu_seconds() - before) / wall;
    std::fprintf(stderr, "The loops' busiest threads idle:\n");
    print_busiest_threads(threads_before, cpu_seconds_of_threads(::getpid()), wall);
    state.SetIterationTime(wall);
  }
  state.counters["cpu_percent_of_one_core"] = share * 100;
}
BENCHMARK(BM_idle_pop_hover_guard_60s)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- The program ---

struct ProgramScene {
  std::unique_ptr<selv_test::XSession> session;
  std::unique_ptr<selv_test::TempHome> home;
  std::unique_ptr<tools::FakeTableClient> client;
  std::unique_ptr<x11_testing::Outside> hand;
  std::unique_ptr<selv_test::WebDriver> driver;
  std::vector<std::uint64_t> tables;
};

ProgramScene* made_program_scene = nullptr;

// A display with two monitors of 960 x 1080 and twelve tables, and the program started on it.
std::unique_ptr<ProgramScene> program_scene(const std::string& program, const std::vector<std::string>& args) {
  auto s = std::make_unique<ProgramScene>();
  s->session = selv_test::XSession::start();
  if (!s->session || !s->session->split_screen("LEFT", "RIGHT")) return nullptr;
  const std::string display = s->session->display();
  s->hand = std::make_unique<x11_testing::Outside>(display);
  // One desktop: openbox's own Ctrl+Alt+ArrowRight then changes nothing.
  s->hand->set_desktop_count(1);
  tools::FakeTableClient::Options options;
  options.executable_name = "Winamax.exe";
  options.display = display;
  s->client = tools::FakeTableClient::start(options);
  if (!s->client) return nullptr;
  s->home = std::make_unique<selv_test::TempHome>();
  s->driver = std::make_unique<selv_test::WebDriver>(s->home->environment(display), s->home->root() / "driver.log");
  s->driver->start_session(program, args);
  // One table in each cell of 2 rows of 3 cells of 320 x 540 per monitor, its centre inside.
  for (int i = 0; i < 12; ++i) {
    const std::string name = "t" + std::to_string(i);
    s->tables.push_back(s->client->open(name, 300, 200, "Winamax Lyon " + std::to_string(i + 1)));
    const int x = (i / 6) * 960 + (i % 3) * 320 + 10;
    const int y = ((i % 6) / 3) * 540 + 10;
    s->client->send("move " + name + " " + std::to_string(x) + " " + std::to_string(y) + " 300 200");
  }
  (void)s->client->sync();
  return s;
}

bool answered(selv_test::WebDriver& driver, const std::string& command, const json& args) {
  const json reply = driver.invoke(command, args);
  if (!reply.contains("answer")) std::cerr << command << ": " << reply.dump() << '\n';
  return reply.contains("answer");
}

// None when it cannot be had.
ProgramScene* hotkey_program() {
  static ProgramScene* scene = [] {
    auto made = program_scene(SELV_XTEST_PLAYER_PROGRAM, {"--automation", "--minimized"});
    made_program_scene = made.release();
    return made_program_scene;
  }();
  return scene;
}

void BM_hotkey_next_slot_to_new_frame(benchmark::State& state) {
  auto* scene = hotkey_program();
  if (scene == nullptr ||
      !answered(*scene->driver, "tables_grid", {{"grid", {{"cells", {{"LEFT", 6}, {"RIGHT", 6}}}}}})) {
    state.SkipWithError("no program");
    return;
  }
  auto& hand = *scene->hand;
  // The first table steps from cell to cell, swapping with the table there.
  const std::uint64_t table = scene->tables[0];
  std::this_thread::sleep_for(700ms);  // the guard keeps keys from a table that just came up
  std::vector<double> samples;
  for (auto _ : state) {
    const auto before = hand.frame_of(table);
    if (!before) {
      state.SkipWithError("the table is gone");
      break;
    }
    hand.move_pointer(middle(*before));
    std::this_thread::sleep_for(50ms);
    hand.key("Control_L", true);
    hand.key("Alt_L", true);
    const auto pressed = Clock::now();
    hand.key("Right", true);
    const bool moved = scene->session->wait_until([&] { return hand.frame_of(table) != before; }, 2s);
    const auto at = Clock::now();
    hand.key("Right", false);
    hand.key("Alt_L", false);
    hand.key("Control_L", false);
    if (!moved) {
      state.SkipWithError("the table did not move");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(at - pressed).count());
    samples.push_back(ms(at - pressed));
    std::this_thread::sleep_for(100ms);
  }
  report(state, samples);
}
BENCHMARK(BM_hotkey_next_slot_to_new_frame)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_hotkey_call_to_click_at_client(benchmark::State& state) {
  auto* scene = hotkey_program();
  if (scene == nullptr || !answered(*scene->driver, "set_hotkeys", {{"keys", {{"call", "F8"}}}})) {
    state.SkipWithError("no program");
    return;
  }
  auto& client = *scene->client;
  const std::uint64_t red = client.open("red", 620, 500, "Winamax Lyon 20");
  client.send("move red 1200 300 620 500");
  client.send("paint red ff0000");
  (void)client.sync();
  if (!scene->session->wait_until([&] { return scene->hand->frame_of(red) && scene->hand->frame_of(red)->x == 1200; },
                                  5s)) {
    state.SkipWithError("the table did not come");
    return;
  }
  scene->hand->move_pointer(middle(*scene->hand->frame_of(red)));
  std::this_thread::sleep_for(700ms);
  std::vector<double> samples;
  for (auto _ : state) {
    const auto pressed = Clock::now();
    scene->hand->key("F8", true);
    const bool clicked = client.expect("button red release 1 ", 2s).has_value();
    const auto at = Clock::now();
    scene->hand->key("F8", false);
    if (!clicked) {
      state.SkipWithError("no click");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(at - pressed).count());
    samples.push_back(ms(at - pressed));
    std::this_thread::sleep_for(100ms);
  }
  report(state, samples);
}
BENCHMARK(BM_hotkey_call_to_click_at_client)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// Processor time of a process and of everything it started, in seconds: {its own, the rest}.
std::pair<double, double> cpu_seconds_of_tree(pid_t root) {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, double> seconds;
  for (const int pid : selv_test::process_ids()) {
    const auto stat = selv_test::process_stat(pid);
    if (!stat) continue;
    parent[pid] = stat->parent;
    seconds[pid] = stat->cpu_seconds;
  }
  double rest = 0;
  for (const auto& [pid, s] : seconds) {
    for (pid_t up = parent[pid]; up > 1; up = parent.contains(up) ? parent[up] : 0) {
      if (up == root) {
        rest += s;
        break;
      }
    }
  }
  return {seconds.contains(root) ? seconds[root] : 0.0, rest};
}

pid_t pid_of(const std::string& program) {
  const auto wanted = std::filesystem::canonical(program);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path() / "exe", error) == wanted) {
      return static_cast<pid_t>(std::stoi(entry.path().filename()));
    }
  }
  return 0;
}

void BM_idle_whole_program_60s(benchmark::State& state) {
  auto scene = program_scene(SELV_PROGRAM, {"--automation"});
  const pid_t pid = pid_of(SELV_PROGRAM);
  if (!scene || pid == 0 ||
      !answered(*scene->driver, "tables_grid",
                {{"grid", {{"cells", {{"LEFT", 6}, {"RIGHT", 6}}}, {"auto", true}, {"pop", true}, {"hover", true}}}})) {
    state.SkipWithError("no program");
    return;
  }
  scene->hand->move_pointer({1900, 1060});
  std::this_thread::sleep_for(5s);  // placed and settled
  double native = 0;
  double web = 0;
  for (auto _ : state) {
    const auto before = cpu_seconds_of_tree(pid);
    const auto threads_before = cpu_seconds_of_threads(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(60s);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const auto after = cpu_seconds_of_tree(pid);
    std::fprintf(stderr, "The program's busiest threads idle:\n");
    print_busiest_threads(threads_before, cpu_seconds_of_threads(pid), wall);
    native = (after.first - before.first) / wall;
    web = (after.second - before.second) / wall;
    state.SetIterationTime(wall);
  }
  state.counters["native_percent"] = native * 100;
  state.counters["web_processes_percent"] = web * 100;
  state.counters["cpu_percent_of_one_core"] = (native + web) * 100;
  scene->driver->end_session();
}
BENCHMARK(BM_idle_whole_program_60s)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  // The loops run for ever, as in the program: end the sessions under them quietly, then the
  // process without waiting for them.
  XSetIOErrorHandler([](Display*) -> int { std::_Exit(0); });
  if (made_program_scene != nullptr) {
    made_program_scene->driver.reset();
    made_program_scene->client.reset();
    made_program_scene->session.reset();
  }
  if (made_loop_scene != nullptr) {
    made_loop_scene->client.reset();
    made_loop_scene->session.reset();
  }
  std::_Exit(0);
}
