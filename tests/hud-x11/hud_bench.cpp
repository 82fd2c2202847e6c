// What the HUD costs in the real program, on Xvfb + openbox + xcompmgr with twelve fake Winamax
// tables, 2,000 hand-history files of which 12 are recent, and the web service's loopback
// stand-in; everything measured from outside:
// - memory: the proportional set size of the program and its web processes with 1 and with 12
//   overlays: aim at most 30 MB per added overlay, all overlays in one web process;
// - a hand appended to a table's file until its overlay page gets "hud", less the stand-in's own
//   time: aim at a median under 30 ms;
// - a dragged table: from each ConfigureNotify that moves its frame to the overlay's own, both seen
//   by one outside client: aim at a 95th percentile under 16 ms;
// - idle, 60 s with the twelve overlays against 60 s with the HUD off: aim at most 0.3 % of one
//   core more.
// SELV_BENCH_MANAGER=mutter or xfwm4 runs it all under that window manager instead (mutter
// composites itself; xfwm4 with its compositor on), where overlays may be managed windows.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "desktop/x11.h"
#include "hud/overlay_label.h"
#include "hud/placement.h"
#include "support/outside.h"
#include "support/proc_stats.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "sync/temp_dir.h"
#include "tools/fake_table_client.h"
#include "tools/fake_web_service.h"

// Last: Xlib's macros (None, Status) would clash with the test libraries' names.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int table_count = 12;
constexpr int history_files = 2000;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Processes: the program (by its executable) and the processes it started.
std::vector<int> program_and_children(const std::string& program) {
  std::map<int, int> parent;
  int root = -1;
  for (const int pid : selv_test::process_ids()) {
    std::error_code error;
    if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == program) root = pid;
    if (const auto stat = selv_test::process_stat(pid)) parent[pid] = stat->parent;
  }
  std::vector<int> out;
  if (root < 0) return out;
  out.push_back(root);
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (const auto& [pid, ppid] : parent) {
      if (ppid == out[i]) out.push_back(pid);
    }
  }
  return out;
}

bool is_web_process(int pid) {
  const auto stat = selv_test::process_stat(pid);
  return stat && stat->name.starts_with("WebKitWebProces");
}

// Proportional set size in kB.
double pss_kb(int pid) {
  std::istringstream rollup(read_text("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.starts_with("Pss:")) return std::stod(line.substr(4));
  }
  return 0;
}

void set_mtime(const std::filesystem::path& file, std::int64_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

struct Scene {
  std::unique_ptr<selv_test::XSession> session;
  selv_test::TempHome home;
  std::filesystem::path hands;
  selvanite::testing::FakeWebService service;
  std::unique_ptr<x11_testing::Outside> hand;
  std::unique_ptr<desktop::Desktop> screen;
  std::unique_ptr<tools::FakeTableClient> client;
  std::unique_ptr<selv_test::WebDriver> driver;
  std::vector<std::uint64_t> tables;
  bool ready = false;

  std::string file_label(int i) const { return "hands/t" + std::to_string(i) + ".txt"; }

  bool invoke(const std::string& command, const json& args) { return driver->invoke(command, args).contains("answer"); }

  // The overlays shown now.
  int shown_overlays() {
    int shown = 0;
    for (const auto& w : screen->stacking_order()) {
      if (!w.viewable || w.client == desktop::no_window) continue;
      const auto facts = screen->facts_of(std::vector<desktop::WindowId>{w.client}, desktop::Facts::title);
      if (facts[0] && facts[0]->title == "Tavelrune HUD") ++shown;
    }
    return shown;
  }

  bool wait(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
    return session->wait_until(done, timeout);
  }

  // Opens table i at its place in a 4 x 3 grid of the screen.
  bool open_table(int i) {
    const std::uint64_t id = client->open("t" + std::to_string(i), 440, 320, "Winamax Lyon " + std::to_string(i));
    if (id == 0) return false;
    tables.push_back(id);
    const desktop::Rect place{20 + ((i - 1) % 4) * 470, 20 + ((i - 1) / 4) * 350, 450, 340};
    return wait([&] { return screen->frame(id) == place || (screen->move_resize(id, place), false); });
  }
};

Scene* made_scene = nullptr;

// openbox with xcompmgr, unless SELV_BENCH_MANAGER names another window manager.
selv_test::XSessionOptions bench_manager() {
  const char* chosen = std::getenv("SELV_BENCH_MANAGER");
  const std::string name = chosen != nullptr ? chosen : "";
  if (name == "mutter")
    return {.window_manager = true, .compositor = false, .manager = selv_test::WindowManager::mutter};
  if (name == "xfwm4") return {.window_manager = true, .compositor = true, .manager = selv_test::WindowManager::xfwm4};
  return {.window_manager = true, .compositor = true};
}

Scene& scene() {
  static Scene* made = [] {
    auto* s = new Scene;
    made_scene = s;
    s->session = selv_test::XSession::start(bench_manager());
    if (!s->session) return s;
    const std::string display = s->session->display();
    s->hand = std::make_unique<x11_testing::Outside>(display);
    auto connected = desktop::connect_x11(display);
    if (!connected) return s;
    s->screen = std::move(*connected);
    tools::FakeTableClient::Options options;
    options.executable_name = "Winamax.exe";
    options.display = display;
    s->client = tools::FakeTableClient::start(options);
    s->hands = s->home.root() / "hands";
    std::filesystem::create_directories(s->hands);
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (int i = 0; i < history_files - table_count; ++i) {
      const auto file = s->hands / ("old" + std::to_string(i) + ".txt");
      selvanite::testing::write_file(file, "Winamax Poker - HandId: #" + std::to_string(i) + "\n");
      set_mtime(file, now - 86'400);
    }
    json tables = json::array();
    for (int i = 1; i <= table_count; ++i) {
      selvanite::testing::write_file(s->hands / ("t" + std::to_string(i) + ".txt"), "Winamax Poker - HandId: #1\n");
      tables.push_back({{"path", s->file_label(i)},
                        {"table_name", "Lyon " + std::to_string(i)},
                        {"seats", {{{"name", "Villain"}}}},
                        {"site", "Winamax"},
                        {"max_seats", 6}});
    }
    selvanite::testing::ScriptedAnswer answer;
    answer.body = json{{"tables", tables}}.dump();
    s->service.route("/api/stats/hud", {answer});
    selv_test::Environment env = s->home.environment(display);
    env["SELVANITE_API"] = s->service.base_url();
    env["SELV_UPDATE_DISABLE"] = "1";
    s->driver = std::make_unique<selv_test::WebDriver>(env, s->home.root() / "webdriver.log");
    s->driver->start_session(SELV_PROGRAM, {"--automation", "--minimized"});
    s->ready = s->client && s->invoke("set_session", {{"token", "tok"}}) &&
               s->invoke("add_folder", {{"path", s->hands.string()}}) && s->invoke("set_hud", {{"on", true}});
    return s;
  }();
  return *made;
}

// --- Memory ---

struct Memory {
  double pss_mb = 0;
  double program_mb = 0;  // the program's own process
  double web_mb = 0;      // its web processes
  int web_processes = 0;
};

Memory memory() {
  Memory m;
  const auto pids = program_and_children(SELV_PROGRAM);
  for (const int pid : pids) {
    const double mb = pss_kb(pid) / 1024.0;
    m.pss_mb += mb;
    if (pid == pids.front()) m.program_mb = mb;
    if (is_web_process(pid)) {
      ++m.web_processes;
      m.web_mb += mb;
    }
  }
  return m;
}

void BM_memory_per_overlay(benchmark::State& state) {
  auto& s = scene();
  if (!s.ready) {
    state.SkipWithError("no scene");
    return;
  }
  for (auto _ : state) {
    if (!s.open_table(1) || !s.wait([&] { return s.shown_overlays() == 1; })) {
      state.SkipWithError("no overlay for the first table");
      return;
    }
    std::this_thread::sleep_for(5s);  // the page loaded and settled
    const Memory one = memory();
    for (int i = 2; i <= table_count; ++i) {
      if (!s.open_table(i)) {
        state.SkipWithError("a table did not open");
        return;
      }
    }
    if (!s.wait([&] { return s.shown_overlays() == table_count; }, 60s)) {
      state.SkipWithError("not every table got its overlay");
      return;
    }
    std::this_thread::sleep_for(5s);
    const Memory twelve = memory();
    state.SetIterationTime(1);
    state.counters["pss_mb_1_overlay"] = one.pss_mb;
    state.counters["pss_mb_12_overlays"] = twelve.pss_mb;
    state.counters["mb_per_added_overlay"] = (twelve.pss_mb - one.pss_mb) / (table_count - 1);
    state.counters["program_mb_per_added"] = (twelve.program_mb - one.program_mb) / (table_count - 1);
    state.counters["web_mb_per_added"] = (twelve.web_mb - one.web_mb) / (table_count - 1);
    state.counters["web_processes_1"] = one.web_processes;
    state.counters["web_processes_12"] = twelve.web_processes;
  }
}
BENCHMARK(BM_memory_per_overlay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- A new hand until "hud" ---

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::size_t ignore_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// The stand-in's own time for one HUD request, as the program would send it.
double stand_in_ms(const std::string& url, const std::string& body) {
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ignore_body);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  const auto start = Clock::now();
  curl_easy_perform(curl);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return ms;
}

void BM_hand_to_hud(benchmark::State& state) {
  auto& s = scene();
  if (!s.ready || s.shown_overlays() != table_count) {
    state.SkipWithError("no overlays");
    return;
  }
  // The overlay page of table 3 records every "hud" it gets.
  const std::string label = selvanite::hud::overlay_label(s.file_label(3));
  const std::string main_view = s.driver->window_handle();
  std::string overlay_view;
  for (const std::string& handle : s.driver->window_handles()) {
    s.driver->switch_to(handle);
    if (s.driver->execute("return window.__SELVANITE__.label;") == label) overlay_view = handle;
  }
  if (overlay_view.empty()) {
    state.SkipWithError("the overlay's page is not driven");
    return;
  }
  s.driver->switch_to(overlay_view);
  (void)s.driver->execute_async(R"JS(
    const done = arguments[0];
    window.__huds = [];
    window.__SELVANITE__.listen('hud', () => window.__huds.push(Date.now())).then(() => done(true));
  )JS");
  const auto file = s.hands / "t3.txt";
  std::vector<double> latencies;
  std::vector<double> stand_in;
  for (auto _ : state) {
    std::this_thread::sleep_for(2500ms);  // the loop is waiting, not passing
    const auto seen = s.driver->execute("return window.__huds.length;").get<std::size_t>();
    const double appended = wall_ms();
    std::ofstream(file, std::ios::app) << "Winamax Poker - HandId: #" << latencies.size() + 2 << "\n";
    json at;
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      at = s.driver->execute("return window.__huds.slice(arguments[0]);", json::array({seen}));
      if (!at.empty()) break;
      std::this_thread::sleep_for(1ms);
    }
    if (at.empty()) {
      state.SkipWithError("no hud after a new hand");
      return;
    }
    const double ms = at[0].get<double>() - appended;
    latencies.push_back(ms);
    state.SetIterationTime(ms / 1000);
    const auto requests = s.service.requests();
    stand_in.push_back(stand_in_ms(s.service.base_url() + "/api/stats/hud", requests.back().body));
  }
  s.driver->switch_to(main_view);
  state.counters["median_ms"] = median(latencies);
  state.counters["stand_in_median_ms"] = median(stand_in);
  state.counters["median_less_stand_in_ms"] = median(latencies) - median(stand_in);
}
BENCHMARK(BM_hand_to_hud)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Following a drag ---

struct Seen {
  Clock::time_point at;
  int x = 0;
  int y = 0;
};

void BM_drag_following(benchmark::State& state) {
  auto& s = scene();
  if (!s.ready || s.tables.size() != table_count) {
    state.SkipWithError("no tables");
    return;
  }
  Display* x = XOpenDisplay(s.session->display().c_str());
  const Window root = DefaultRootWindow(x);
  XSelectInput(x, root, SubstructureNotifyMask);
  XSync(x, False);
  const std::uint64_t table = s.tables[5];
  const auto frame_top = static_cast<Window>(s.hand->top_level_of(table));
  std::vector<double> latencies;
  for (auto _ : state) {
    // The overlay of the table: the window that covers its client area and spill.
    Window overlay = 0;
    const auto area = *s.screen->client_rect(table);
    const auto spill = selvanite::hud::overlay_bounds({area.x, area.y, area.width, area.height});
    for (const auto& w : s.screen->stacking_order()) {
      if (w.client == desktop::no_window || w.client == table) continue;
      const auto shown = s.screen->shown_client_rects(std::vector<desktop::WindowId>{w.client})[0];
      if (shown == desktop::Rect{spill.x, spill.y, spill.width, spill.height}) overlay = static_cast<Window>(w.client);
    }
    if (overlay == 0) {
      state.SkipWithError("the table's overlay is not over it");
      return;
    }
    // Only moves count: the window manager raises the table as the drag begins with a
    // ConfigureNotify that leaves it in place, and there is nothing for the overlay to follow.
    XWindowAttributes before{};
    XGetWindowAttributes(x, frame_top, &before);
    // From the frame window as the events tell it (mutter's reaches into an invisible border).
    XWindowAttributes a{};
    XGetWindowAttributes(x, overlay, &a);
    const int dx = a.x - before.x;
    const int dy = a.y - before.y;
    while (XPending(x) > 0) {
      XEvent e;
      XNextEvent(x, &e);
    }
    std::vector<Seen> frames;
    std::vector<Seen> overlays;
    std::thread drag([&] {
      // The title bar, just above the client area (mutter's frame reaches into an invisible
      // sizing border above it).
      const desktop::Point grip{area.x + area.width / 2, area.y - 10};
      s.hand->drag(grip, {grip.x + 300, grip.y + 150});
      s.hand->drag({grip.x + 300, grip.y + 150}, grip);
    });
    const auto end = Clock::now() + 3s;
    while (Clock::now() < end) {
      while (XPending(x) > 0) {
        XEvent e;
        XNextEvent(x, &e);
        if (e.type != ConfigureNotify) continue;
        const Seen seen{Clock::now(), e.xconfigure.x, e.xconfigure.y};
        if (e.xconfigure.window == frame_top) {
          const int last_x = frames.empty() ? before.x : frames.back().x;
          const int last_y = frames.empty() ? before.y : frames.back().y;
          if (seen.x != last_x || seen.y != last_y) frames.push_back(seen);
        }
        if (e.xconfigure.window == overlay) overlays.push_back(seen);
      }
      std::this_thread::sleep_for(200us);
    }
    drag.join();
    // Each position of the frame: until the overlay stands at it or at a later one.
    for (std::size_t i = 0; i < frames.size(); ++i) {
      for (const Seen& o : overlays) {
        if (o.at < frames[i].at) continue;
        bool matches = false;
        for (std::size_t j = i; j < frames.size() && frames[j].at <= o.at; ++j) {
          matches = matches || (o.x == frames[j].x + dx && o.y == frames[j].y + dy);
        }
        if (matches) {
          latencies.push_back(std::chrono::duration<double, std::milli>(o.at - frames[i].at).count());
          break;
        }
      }
    }
    state.SetIterationTime(3);
  }
  XCloseDisplay(x);
  state.counters["frame_moves"] = static_cast<double>(latencies.size());
  state.counters["p50_ms"] = percentile(latencies, 0.5);
  state.counters["p95_ms"] = percentile(latencies, 0.95);
}
BENCHMARK(BM_drag_following)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// --- Idle ---

// With the time of the children each has waited for, so that a child which ends inside a measured
// span still counts whole (else its time would vanish from a sum taken over the living processes).
double program_cpu() {
  double seconds = 0;
  for (const int pid : program_and_children(SELV_PROGRAM)) {
    if (const auto stat = selv_test::process_stat(pid)) seconds += stat->cpu_seconds + stat->reaped_cpu_seconds;
  }
  return seconds;
}

double program_own_cpu() {
  const auto pids = program_and_children(SELV_PROGRAM);
  return pids.empty() ? 0 : selv_test::cpu_seconds(pids.front());
}

void BM_idle_hud_on_then_off(benchmark::State& state) {
  auto& s = scene();
  if (!s.ready || s.shown_overlays() != table_count) {
    state.SkipWithError("no overlays");
    return;
  }
  const auto measure = [&](double& all, double& own) {
    std::this_thread::sleep_for(5s);
    const double before_all = program_cpu();
    const double before_own = program_own_cpu();
    const auto start = Clock::now();
    std::this_thread::sleep_for(60s);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    all = (program_cpu() - before_all) / wall * 100;
    own = (program_own_cpu() - before_own) / wall * 100;
  };
  for (auto _ : state) {
    double on_all = 0, on_own = 0, off_all = 0, off_own = 0;
    measure(on_all, on_own);
    (void)s.invoke("set_hud", {{"on", false}});
    if (!s.wait([&] { return s.shown_overlays() == 0; })) {
      state.SkipWithError("the overlays did not close");
      return;
    }
    measure(off_all, off_own);
    state.SetIterationTime(120);
    state.counters["cpu_percent_on"] = on_all;
    state.counters["cpu_percent_off"] = off_all;
    state.counters["cpu_percent_added"] = on_all - off_all;
    state.counters["program_cpu_percent_added"] = on_own - off_own;
  }
}
BENCHMARK(BM_idle_hud_on_then_off)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- Overlays with panels: the tables as a six-seat game with the Advanced rows ---

const json advanced_rows = json::array({json::array({"vpip", "pfr", "threeb_pct", "fourbet_pct", "hands"}),
                                        json::array({"fold_to_3bet_pct", "squeeze_pct", "cbet_pct", "flop_fold_pct"}),
                                        json::array({"af", "wtsd", "wsd", "stack"})});

std::string player_name(int place) { return "Player " + std::to_string(place); }

// Table i as the web service answers it after `hand` more hands: the hero at place 0 and five
// opponents, every cell of the Advanced rows filled (each figure moved by a hand), the last five
// hands.
json six_seat_table(const Scene& s, int i, int hand = 0) {
  json stats = json::object();
  int n = 0;
  for (const auto& row : advanced_rows) {
    for (const auto& cell : row) {
      stats[cell.get<std::string>()] = json::array({10 + (n * 7 + hand) % 50, n + 3, 100});
      ++n;
    }
  }
  json seats = json::array();
  for (int place = 0; place < 6; ++place) {
    seats.push_back({{"seat", "s" + std::to_string(place)},
                     {"place", place},
                     {"name", player_name(place)},
                     {"opp", player_name(place)},
                     {"hero", place == 0},
                     {"hands", 300 + hand},
                     {"stack_bb", 100},
                     {"stats", stats}});
  }
  json hands = json::array();
  for (int h = 0; h < 5; ++h) {
    hands.push_back({{"id", std::to_string(1000 + hand - h)}, {"cards", {"Ah", "Kd"}}, {"pot_bb", 4.5 + h}});
  }
  return {
      {"path", s.file_label(i)}, {"table_name", "Lyon " + std::to_string(i)}, {"site", "Winamax"}, {"max_seats", 6},
      {"hud", "default"},        {"hand", std::to_string(1000 + hand)},       {"hands", hands},    {"seats", seats}};
}

// The view of the overlay page with that label, or "" (the main view is driven again after).
std::string overlay_view(Scene& s, const std::string& label) {
  const std::string main_view = s.driver->window_handle();
  std::string found;
  for (const std::string& handle : s.driver->window_handles()) {
    s.driver->switch_to(handle);
    if (s.driver->execute("return window.__SELVANITE__ && window.__SELVANITE__.label;") == label) found = handle;
  }
  s.driver->switch_to(main_view);
  return found;
}

// Once: the twelve tables open, answered as six-seat games, the default HUD on the Advanced rows,
// 200 hands marked from table 1's overlay, and an overlay with panels over every table.
bool panels_ready() {
  static const bool ready = [] {
    auto& s = scene();
    if (!s.ready) return false;
    for (int i = static_cast<int>(s.tables.size()) + 1; i <= table_count; ++i) {
      if (!s.open_table(i)) return false;
    }
    json tables = json::array();
    for (int i = 1; i <= table_count; ++i) tables.push_back(six_seat_table(s, i));
    selvanite::testing::ScriptedAnswer answer;
    answer.body = json{{"tables", tables}}.dump();
    s.service.route("/api/stats/hud", {answer});
    selvanite::testing::ScriptedAnswer marked;
    marked.body = "{}";
    s.service.route("/api/hand-marks", {marked});
    const json definition = {{"id", "default"},  {"name", "Default"},     {"format", ""},          {"card_game", ""},
                             {"table_size", ""}, {"rows", advanced_rows}, {"stats", json::array()}};
    if (!s.invoke("hud_defs", {{"huds", json::array({definition})}}) || !s.invoke("set_hud", {{"on", true}})) {
      return false;
    }
    if (!s.wait([&] { return s.shown_overlays() == table_count; }, 60s)) return false;
    const std::string first = selvanite::hud::overlay_label(s.file_label(1));
    for (int id = 0; id < 200; ++id) {
      if (!s.invoke("hud_mark", {{"label", first}, {"handId", "m" + std::to_string(id)}})) return false;
    }
    const auto posted = [&] {
      int count = 0;
      for (const auto& r : s.service.requests()) count += r.method == "POST" && r.path.starts_with("/api/hand-marks");
      return count;
    };
    if (!s.wait([&] { return posted() >= 200; }, 60s)) return false;
    // Every overlay draws its five panels and the hands box.
    for (int i = 1; i <= table_count; ++i) {
      const std::string view = overlay_view(s, selvanite::hud::overlay_label(s.file_label(i)));
      if (view.empty()) return false;
      const std::string main_view = s.driver->window_handle();
      s.driver->switch_to(view);
      const bool drawn =
          s.wait([&] { return s.driver->execute("return document.querySelectorAll('.hud-panel').length") == 5; });
      s.driver->switch_to(main_view);
      if (!drawn) return false;
    }
    return true;
  }();
  return ready;
}

double web_cpu() {
  double seconds = 0;
  for (const int pid : program_and_children(SELV_PROGRAM)) {
    if (is_web_process(pid)) seconds += selv_test::cpu_seconds(pid);
  }
  return seconds;
}

// An outside client's record of the windows made on the root, with when each was seen.
class CreationWatch {
 public:
  explicit CreationWatch(const std::string& display) : m_x(XOpenDisplay(display.c_str())) {
    XSelectInput(m_x, DefaultRootWindow(m_x), SubstructureNotifyMask);
    XSync(m_x, False);
    m_reader = std::thread([this] {
      while (!m_stop) {
        while (XPending(m_x) > 0) {
          XEvent e;
          XNextEvent(m_x, &e);
          if (e.type != CreateNotify) continue;
          const std::lock_guard lock(m_mutex);
          m_made[e.xcreatewindow.window] = wall_ms();
        }
        std::this_thread::sleep_for(200us);
      }
    });
  }
  ~CreationWatch() {
    m_stop = true;
    m_reader.join();
    XCloseDisplay(m_x);
  }
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

  std::optional<double> made_at(std::uint64_t window) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_made.find(static_cast<Window>(window));
    return found == m_made.end() ? std::nullopt : std::optional(found->second);
  }

 private:
  Display* m_x;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::map<Window, double> m_made;
  std::thread m_reader;
};

// Overlay first paint: table 12 is closed and opened again; from its new overlay's window being
// made (its CreateNotify, seen from outside) to the page's first hud_panels call naming a panel.
// Aim: a median of at most 300 ms.
void BM_overlay_first_paint(benchmark::State& state) {
  auto& s = scene();
  if (!panels_ready()) {
    state.SkipWithError("no overlays with panels");
    return;
  }
  CreationWatch watch(s.session->display());
  const std::string label = selvanite::hud::overlay_label(s.file_label(table_count));
  const std::string name = "t" + std::to_string(table_count);
  const auto overlay_ids = [&] {
    std::set<std::uint64_t> ids;
    for (const auto& w : s.screen->stacking_order()) {
      if (!w.unmanaged) continue;
      const auto facts = s.screen->facts_of(std::vector<desktop::WindowId>{w.client}, desktop::Facts::title);
      if (facts[0] && facts[0]->title == "Tavelrune HUD") ids.insert(w.client);
    }
    return ids;
  };
  std::vector<double> delays;
  std::vector<double> navigation;
  std::vector<double> scripts;
  std::vector<double> web_ms;  // the web processes' CPU time from the table's opening to the drawing
  for (auto _ : state) {
    s.client->send("close " + name);
    s.tables.pop_back();
    if (!s.wait([&] {
          return s.shown_overlays() == table_count - 1 &&
                 overlay_ids().size() == static_cast<std::size_t>(table_count - 1);
        })) {
      state.SkipWithError("the closed table's overlay stayed");
      return;
    }
    const auto before = overlay_ids();
    const double web_before = web_cpu();
    if (!s.open_table(table_count) || !s.wait([&] { return s.shown_overlays() == table_count; })) {
      state.SkipWithError("the table got no overlay again");
      return;
    }
    std::optional<double> made;
    for (const std::uint64_t id : overlay_ids()) {
      if (!before.contains(id)) made = watch.made_at(id);
    }
    const std::string view = overlay_view(s, label);
    if (!made || view.empty()) {
      state.SkipWithError("the new overlay was not seen being made");
      return;
    }
    const std::string main_view = s.driver->window_handle();
    s.driver->switch_to(view);
    json painted;
    s.wait([&] {
      painted = s.driver->execute(
          "const e = performance.getEntriesByName('hud-first-panels')[0];"
          "const n = performance.getEntriesByType('navigation')[0] || {};"
          "return e ? [performance.timeOrigin, n.domContentLoadedEventStart, e.startTime] : null;");
      return !painted.is_null();
    });
    s.driver->switch_to(main_view);
    if (painted.is_null()) {
      state.SkipWithError("the overlay drew no panel");
      return;
    }
    web_ms.push_back((web_cpu() - web_before) * 1000);
    // Where the time goes: until the page's navigation starts, until its scripts ran.
    const double origin = painted[0].get<double>();
    navigation.push_back(origin - *made);
    if (painted[1].is_number()) scripts.push_back(origin + painted[1].get<double>() - *made);
    const double ms = origin + painted[2].get<double>() - *made;
    delays.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["median_ms"] = median(delays);
  state.counters["p95_ms"] = percentile(delays, 0.95);
  state.counters["navigation_median_ms"] = median(navigation);
  state.counters["content_loaded_median_ms"] = median(scripts);
  state.counters["web_cpu_median_ms"] = median(web_ms);
}
BENCHMARK(BM_overlay_first_paint)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Twelve overlays, each given a payload every 2 s (a hand appended to its table's file, spread
// over the 2 s), against the same overlays idle: the web processes' CPU over 60 s each, after a
// first minute of payloads. Aim: at most 2 % of one core more. Each answer of the stand-in is a
// hand later than the one before, so every payload moves every figure, the hands list and the
// hand (`moving`); or the stand-in answers the same tables each time, as for the periodic re-send
// of a table where no hand was played.
void payloads_web_cpu(benchmark::State& state, bool moving) {
  auto& s = scene();
  if (!panels_ready() || s.shown_overlays() != table_count) {
    state.SkipWithError("no overlays with panels");
    return;
  }
  // Enough hands that a table never gets the one it had: some twelve answers go by between two
  // payloads of one table.
  constexpr int hands_in_turn = 25;
  std::vector<selvanite::testing::ScriptedAnswer> answers(moving ? hands_in_turn : 1);
  for (std::size_t hand = 0; hand < answers.size(); ++hand) {
    json tables = json::array();
    for (int i = 1; i <= table_count; ++i) tables.push_back(six_seat_table(s, i, static_cast<int>(hand)));
    answers[hand].body = json{{"tables", tables}}.dump();
  }
  if (moving) {
    s.service.cycle("/api/stats/hud", answers);
  } else {
    s.service.route("/api/stats/hud", answers);
  }
  // Table 3's page counts the payloads it gets.
  const std::string view = overlay_view(s, selvanite::hud::overlay_label(s.file_label(3)));
  if (view.empty()) {
    state.SkipWithError("the overlay's page is not driven");
    return;
  }
  const std::string main_view = s.driver->window_handle();
  s.driver->switch_to(view);
  (void)s.driver->execute_async(R"JS(
    const done = arguments[0];
    if (window.__payloads !== undefined) return done(true);
    window.__payloads = 0;
    window.__SELVANITE__.listen('hud', () => { window.__payloads += 1; }).then(() => done(true));
  )JS");
  s.driver->switch_to(main_view);
  constexpr auto span = 60s;
  const auto measure = [&](bool payloads, double& web, double& all, double& own) {
    std::this_thread::sleep_for(5s);
    const double web_before = web_cpu();
    const double all_before = program_cpu();
    const double own_before = program_own_cpu();
    const auto start = Clock::now();
    int hand = 0;
    while (Clock::now() - start < span) {
      if (payloads) {
        const int i = 1 + hand % table_count;
        std::ofstream(s.hands / ("t" + std::to_string(i) + ".txt"), std::ios::app)
            << "Winamax Poker - HandId: #" << 2000 + hand << "\n";
        ++hand;
      }
      std::this_thread::sleep_until(start + hand * (2000ms / table_count) + (payloads ? 0ms : span));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    web = (web_cpu() - web_before) / wall * 100;
    all = (program_cpu() - all_before) / wall * 100;
    own = (program_own_cpu() - own_before) / wall * 100;
  };
  for (auto _ : state) {
    double idle_web = 0, idle_all = 0, idle_own = 0, busy_web = 0, busy_all = 0, busy_own = 0;
    // A first minute of payloads, kept apart: the pages' code is still being compiled then. The
    // aim is what the overlays cost in a session under way.
    double first_web = 0, first_all = 0, first_own = 0;
    measure(true, first_web, first_all, first_own);
    measure(false, idle_web, idle_all, idle_own);
    s.driver->switch_to(view);
    const auto before = s.driver->execute("return window.__payloads;").get<int>();
    s.driver->switch_to(main_view);
    measure(true, busy_web, busy_all, busy_own);
    s.driver->switch_to(view);
    const auto after = s.driver->execute("return window.__payloads;").get<int>();
    s.driver->switch_to(main_view);
    state.SetIterationTime(2 * std::chrono::duration<double>(span).count());
    state.counters["payloads_to_one_overlay"] = after - before;
    state.counters["web_cpu_percent_idle"] = idle_web;
    state.counters["web_cpu_percent_payloads"] = busy_web;
    state.counters["web_cpu_percent_added"] = busy_web - idle_web;
    state.counters["web_cpu_percent_added_first_minute"] = first_web - idle_web;
    // The added web-process time of one payload to one overlay.
    state.counters["web_cpu_ms_per_payload"] = (busy_web - idle_web) / 100 *
                                               std::chrono::duration<double, std::milli>(span).count() /
                                               (table_count * std::max(1, after - before));
    state.counters["program_cpu_percent_added"] = busy_all - idle_all;
    // The program's own process (its threads: the refresh passes, the tracking loop, the shell).
    state.counters["program_own_cpu_percent_added"] = busy_own - idle_own;
    state.counters["program_own_cpu_ms_per_payload"] = (busy_own - idle_own) / 100 *
                                                       std::chrono::duration<double, std::milli>(span).count() /
                                                       (table_count * std::max(1, after - before));
  }
}
void BM_payloads_web_cpu(benchmark::State& state) { payloads_web_cpu(state, true); }
void BM_resent_payloads_web_cpu(benchmark::State& state) { payloads_web_cpu(state, false); }
BENCHMARK(BM_payloads_web_cpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_resent_payloads_web_cpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The reused opponent window: an XTest click on an opponent's VPIP in table 1's overlay, until the
// opponent window's head names that opponent (its next frame after the change), the window hidden
// before each click by another table taking the focus. Aim: a median of at most 150 ms.
void BM_reused_opponent_window(benchmark::State& state) {
  auto& s = scene();
  if (!panels_ready()) {
    state.SkipWithError("no overlays with panels");
    return;
  }
  const std::string main_view = s.driver->window_handle();
  const std::string view = overlay_view(s, selvanite::hud::overlay_label(s.file_label(1)));
  std::optional<desktop::Rect> shown;
  std::uint64_t overlay = 0;
  const auto area = *s.screen->client_rect(s.tables[0]);
  const auto spill = selvanite::hud::overlay_bounds({area.x, area.y, area.width, area.height});
  for (const auto& w : s.screen->stacking_order()) {
    const auto rect = s.screen->shown_client_rects(std::vector<desktop::WindowId>{w.client})[0];
    if (w.unmanaged && rect == desktop::Rect{spill.x, spill.y, spill.width, spill.height}) {
      overlay = w.client;
      shown = rect;
    }
  }
  if (view.empty() || !shown) {
    state.SkipWithError("table 1's overlay is not found");
    return;
  }
  // The VPIP cells not covered by another panel, as [panel, x, y] in page pixels.
  s.driver->switch_to(view);
  const json cells = s.driver->execute(R"JS(
    const out = [];
    document.querySelectorAll('.hud-panel').forEach((panel, i) => {
      const cell = panel.querySelector('[data-stat=vpip]');
      if (!cell) return;
      const b = cell.getBoundingClientRect();
      const x = b.left + b.width / 2, y = b.top + b.height / 2;
      const hit = document.elementFromPoint(x, y);
      if (hit && hit.closest('[data-stat]') === cell) out.push([i, x, y]);
    });
    // The left side: the neighbouring tables' overlays reach over the table's right and bottom.
    return out.sort((a, b) => a[1] - b[1]);
  )JS");
  s.driver->switch_to(main_view);
  if (cells.size() < 2) {
    state.SkipWithError("fewer than two opponents' VPIP can be clicked");
    return;
  }
  std::vector<double> delays;
  std::string opponent_view;
  int click_count = 0;
  for (auto _ : state) {
    const json& cell = cells[static_cast<std::size_t>(click_count++ % 2)];
    // The panels are drawn in seat order after the hero's: panel i is place i + 1.
    const std::string name = player_name(cell[0].get<int>() + 1);
    const desktop::Point at{shown->x + static_cast<int>(cell[1].get<double>()),
                            shown->y + static_cast<int>(cell[2].get<double>())};
    // Hidden first: another table takes the focus, asked again while the window stays, as its
    // own focus may arrive after the first ask on a loaded machine.
    if (!opponent_view.empty()) {
      Clock::time_point asked{};
      const bool hidden = s.wait([&] {
        for (const auto& w : s.screen->windows()) {
          if (w.title && w.title->ends_with(" \u00b7 Winamax") && w.visible) {
            if (Clock::now() - asked > 250ms) {
              (void)s.screen->focus(s.tables.back());
              asked = Clock::now();
            }
            return false;
          }
        }
        return true;
      });
      if (!hidden) {
        state.SkipWithError("the opponent window stayed");
        return;
      }
      // A second ask may still be on its way to the window manager: landing after the click, it
      // would take the focus from the window just shown, which then hides (seen about once in 15
      // clicks). The clock starts at the click, so the wait costs the figure nothing.
      (void)s.wait([&] { return s.screen->foreground() == s.tables.back(); });
      std::this_thread::sleep_for(300ms);
      s.driver->switch_to(opponent_view);
      (void)s.driver->execute(R"JS(
        const name = arguments[0];
        window.__head = null;
        const seen = () => document.body.textContent.slice(0, 200).includes(name + ' \u00b7');
        const observer = new MutationObserver(() => {
          if (!seen()) return;
          observer.disconnect();
          requestAnimationFrame(() => { window.__head = performance.timeOrigin + performance.now(); });
        });
        observer.observe(document.body, { childList: true, subtree: true, characterData: true });
      )JS",
                              json::array({name}));
      s.driver->switch_to(main_view);
    }
    s.hand->move_pointer(at);
    if (!s.wait([&] { return !s.hand->input_shape(overlay).empty(); })) {
      state.SkipWithError("the overlay takes no click over the panel");
      return;
    }
    const double clicked = wall_ms();
    s.hand->button(1, true);
    s.hand->button(1, false);
    if (opponent_view.empty()) {
      // The first click makes the window; its page is found, and no time is taken.
      s.wait([&] {
        for (const std::string& handle : s.driver->window_handles()) {
          s.driver->switch_to(handle);
          if (s.driver->execute("return location.pathname") == "/opponent.html") opponent_view = handle;
        }
        s.driver->switch_to(main_view);
        return !opponent_view.empty();
      });
      if (opponent_view.empty()) {
        state.SkipWithError("no opponent window");
        return;
      }
      state.SetIterationTime(0);
      continue;
    }
    s.driver->switch_to(opponent_view);
    json head;
    s.wait([&] { return !(head = s.driver->execute("return window.__head;")).is_null(); }, 10s);
    s.driver->switch_to(main_view);
    if (head.is_null()) {
      s.driver->switch_to(opponent_view);
      const json shows = s.driver->execute("return document.body.textContent.slice(0, 120);");
      s.driver->switch_to(main_view);
      state.SkipWithError(("the head never named " + name + ": " + shows.dump()).c_str());
      return;
    }
    const double ms = head.get<double>() - clicked;
    delays.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["clicks"] = static_cast<double>(delays.size());
  state.counters["median_ms"] = median(delays);
  state.counters["p95_ms"] = percentile(delays, 0.95);
}
BENCHMARK(BM_reused_opponent_window)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  if (made_scene != nullptr) {
    made_scene->driver.reset();
    made_scene->client.reset();
    made_scene->screen.reset();
    made_scene->hand.reset();
    made_scene->session.reset();
  }
  std::_Exit(0);
}
