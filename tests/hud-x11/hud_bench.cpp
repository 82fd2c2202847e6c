// What the HUD costs in the real program, on Xvfb + openbox + xcompmgr with twelve fake Winamax
// tables, 2,000 hand-history files of which 12 are recent, and the web service's loopback
// stand-in; everything measured from outside:
// - memory: the proportional set size of the program and its web processes with 1 and with 12
//   overlays: aim at most 30 MB per added overlay, all overlays in one web process;
// - a hand appended to a table's file until its overlay page gets "hud", less the stand-in's own
//   time: aim at a median under 30 ms;
// - a dragged table: from each ConfigureNotify of its frame to the overlay's own, both seen by one
//   outside client: aim at a 95th percentile under 16 ms;
// - idle, 60 s with the twelve overlays against 60 s with the HUD off: aim at most 0.3 % of one
//   core more.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "desktop/x11.h"
#include "hud/overlay_label.h"
#include "hud/placement.h"
#include "support/outside.h"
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
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int pid = std::stoi(name);
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path() / "exe", error) == program) root = pid;
    char state = 0;
    int ppid = 0;
    // The command may hold blanks: it ends at the last ')'.
    const std::string text = read_text(entry.path() / "stat");
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    rest >> state >> ppid;
    parent[pid] = ppid;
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

std::string comm_of(int pid) {
  std::string comm = read_text("/proc/" + std::to_string(pid) + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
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

// User and system time in seconds.
double cpu_seconds(int pid) {
  const std::string text = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  std::vector<std::string> fields;
  while (rest >> field) fields.push_back(field);
  // After the command: state is field 3; utime and stime are fields 14 and 15.
  if (fields.size() < 13) return 0;
  return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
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
      if (!w.unmanaged || !w.viewable) continue;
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

Scene& scene() {
  static Scene* made = [] {
    auto* s = new Scene;
    made_scene = s;
    s->session = selv_test::XSession::start(selv_test::XSessionOptions{true, true});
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
    if (comm_of(pid).starts_with("WebKitWebProces")) {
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
    const auto frame = *s.screen->frame(table);
    // The overlay of the table: the unmanaged window that covers its client area and spill.
    Window overlay = 0;
    const auto area = *s.screen->client_rect(table);
    const auto spill = selvanite::hud::overlay_bounds({area.x, area.y, area.width, area.height});
    for (const auto& w : s.screen->stacking_order()) {
      if (!w.unmanaged) continue;
      const auto shown = s.screen->shown_client_rects(std::vector<desktop::WindowId>{w.client})[0];
      if (shown == desktop::Rect{spill.x, spill.y, spill.width, spill.height}) overlay = static_cast<Window>(w.client);
    }
    if (overlay == 0) {
      state.SkipWithError("the table's overlay is not over it");
      return;
    }
    XWindowAttributes a{};
    XGetWindowAttributes(x, overlay, &a);
    const int dx = a.x - frame.x;
    const int dy = a.y - frame.y;
    while (XPending(x) > 0) {
      XEvent e;
      XNextEvent(x, &e);
    }
    std::vector<Seen> frames;
    std::vector<Seen> overlays;
    std::thread drag([&] {
      const desktop::Point grip{frame.x + frame.width / 2, frame.y + 8};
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
        if (e.xconfigure.window == frame_top) frames.push_back(seen);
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

double program_cpu() {
  double seconds = 0;
  for (const int pid : program_and_children(SELV_PROGRAM)) seconds += cpu_seconds(pid);
  return seconds;
}

double program_own_cpu() {
  const auto pids = program_and_children(SELV_PROGRAM);
  return pids.empty() ? 0 : cpu_seconds(pids.front());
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
