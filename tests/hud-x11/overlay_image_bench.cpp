// How soon a change of an overlay's page reaches the overlay window's own image, in the real
// program on Xvfb + openbox, with xcompmgr or, under SELV_TEST_NO_COMPOSITOR, without a
// compositing manager (the overlay then exists only where its panels are, through its bounding
// shape). One fake Winamax table painted in one colour, one opponent's panel over it, and the
// panel moved back and forth through the layout, as a drag in another overlay of the same room and
// size moves it.
//
// Each move is timed from the moment the overlay page applies it (a listener of the layout event
// beside the page's own, which draws before it returns, stamps it on the page's clock) to:
// - the first read of the overlay window's own image (XGetImage of the overlay, polled every
//   2 ms) with the panel drawn at its new place and clear at its old one: aim at a worst under
//   100 ms;
//   (and apart, the first read with the panel drawn at its new place, and with its old one clear);
// - the first read of the screen (the root window) that shows the same over the table: without a
//   compositing manager the overlay's bounding shape must have followed the panel too;
// - the page's next animation frame after the change, where WebKit's frame begins.
// The machine's load (one-minute average) is reported beside the figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "desktop/x11.h"
#include "hud/overlay_label.h"
#include "hud/placement.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "sync/temp_dir.h"
#include "tools/fake_table_client.h"
#include "tools/fake_web_service.h"

// Last: Xlib's macros (None, Status) would clash with the test libraries' names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t felt = 0x3366cc;
constexpr int changes = 20;
const char* const layout_key = "Winamax|6";
constexpr int villain_place = 2;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double worst(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Milliseconds of the wall clock, the clock of the page's `performance.timeOrigin`.
double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double load_average() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

struct Scene {
  std::unique_ptr<selv_test::XSession> session;
  selv_test::TempHome home;
  selvanite::testing::FakeWebService service;
  std::unique_ptr<desktop::Desktop> screen;
  std::unique_ptr<tools::FakeTableClient> client;
  std::unique_ptr<selv_test::WebDriver> driver;
  std::string main_view;
  std::string overlay_view;
  std::uint64_t overlay = 0;
  desktop::Rect shown;  // the overlay on the screen
  std::string failure;

  bool wait(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
    return session->wait_until(done, timeout);
  }

  bool invoke(const std::string& command, const json& args) { return driver->invoke(command, args).contains("answer"); }

  // The panel's box in page pixels, read in the overlay's page.
  std::optional<desktop::Rect> panel_box() {
    driver->switch_to(overlay_view);
    const json box = driver->execute(
        "const p = document.querySelector('.hud-panel');"
        "if (!p) return null; const b = p.getBoundingClientRect();"
        "return [Math.round(b.left), Math.round(b.top), Math.round(b.width), Math.round(b.height)];");
    driver->switch_to(main_view);
    if (box.is_null()) return std::nullopt;
    return desktop::Rect{box[0].get<int>(), box[1].get<int>(), box[2].get<int>(), box[3].get<int>()};
  }

  bool set_layout(double x, double y) {
    return invoke("hud_layout", {{"layout", {{layout_key, {{std::to_string(villain_place), {x, y}}}}}}});
  }

  bool build() {
    session =
        selv_test::XSession::start(selv_test::XSessionOptions{true, std::getenv("SELV_TEST_NO_COMPOSITOR") == nullptr});
    if (!session) return fail("no X session");
    const std::string display = session->display();
    auto connected = desktop::connect_x11(display);
    if (!connected) return fail("no desktop connection");
    screen = std::move(*connected);
    tools::FakeTableClient::Options options;
    options.executable_name = "Winamax.exe";
    options.display = display;
    client = tools::FakeTableClient::start(options);
    if (!client) return fail("no table client");
    const std::uint64_t table = client->open("t1", 800, 560, "Winamax Lyon 1");
    if (table == 0) return fail("no table");
    client->send("paint t1 3366cc");
    const desktop::Rect placed{100, 100, 820, 600};
    if (!wait([&] { return screen->frame(table) == placed || (screen->move_resize(table, placed), false); })) {
      return fail("the table was not placed");
    }
    const auto hands = home.root() / "hands";
    std::filesystem::create_directories(hands);
    const json villain = {{"seat", "v"},       {"place", villain_place},
                          {"name", "Villain"}, {"opp", "Villain"},
                          {"hands", 120},      {"stats", {{"vpip", {24.2, 29, 120}}, {"pfr", {18, 21, 117}}}}};
    const json tables = json::array({{{"path", "hands/lyon.txt"},
                                      {"table_name", "Lyon 1"},
                                      {"site", "Winamax"},
                                      {"max_seats", 6},
                                      {"hud", "default"},
                                      {"seats", {villain}}}});
    selvanite::testing::ScriptedAnswer answer;
    answer.body = json{{"tables", tables}}.dump();
    service.route("/api/stats/hud", {answer});
    selv_test::Environment env = home.environment(display);
    env["SELVANITE_API"] = service.base_url();
    env["SELV_UPDATE_DISABLE"] = "1";
    driver = std::make_unique<selv_test::WebDriver>(env, home.root() / "webdriver.log");
    driver->start_session(SELV_PROGRAM, {"--automation", "--minimized"});
    main_view = driver->window_handle();
    if (!invoke("set_session", {{"token", "tok"}}) || !invoke("add_folder", {{"path", hands.string()}}) ||
        !invoke("set_hud", {{"on", true}})) {
      return fail("the HUD did not start");
    }
    selvanite::testing::write_file(hands / "lyon.txt", "Winamax Poker - HandId: #1 - Lyon 1\n");

    const auto area = screen->client_rect(table);
    if (!area) return fail("the table has no client area");
    const auto b = selvanite::hud::overlay_bounds({area->x, area->y, area->width, area->height});
    const desktop::Rect spill{b.x, b.y, b.width, b.height};
    if (!wait([&] {
          for (const auto& w : screen->stacking_order()) {
            if (w.unmanaged && w.viewable &&
                screen->shown_client_rects(std::vector<desktop::WindowId>{w.client})[0] == spill) {
              overlay = w.client;
            }
          }
          return overlay != 0;
        })) {
      return fail("no overlay over the table");
    }
    shown = spill;
    const std::string label = selvanite::hud::overlay_label("hands/lyon.txt");
    if (!wait([&] {
          for (const std::string& handle : driver->window_handles()) {
            driver->switch_to(handle);
            const json seen = driver->execute(
                "return [window.__SELVANITE__ && window.__SELVANITE__.label,"
                " document.querySelectorAll('.hud-panel').length]");
            if (seen[0] == label && seen[1] == 1) overlay_view = handle;
          }
          driver->switch_to(main_view);
          return !overlay_view.empty();
        })) {
      return fail("the overlay page draws no panel");
    }
    // Each layout event the page gets, stamped right after the page's own listener drew it, and
    // the page's next animation frame.
    driver->switch_to(overlay_view);
    (void)driver->execute_async(R"JS(
      const done = arguments[0];
      window.__applied = [];
      window.__frames = [];
      window.__SELVANITE__.listen('hud-layout', () => {
        window.__applied.push(performance.timeOrigin + performance.now());
        requestAnimationFrame(() => window.__frames.push(performance.timeOrigin + performance.now()));
      }).then(() => done(true));
    )JS");
    driver->switch_to(main_view);
    return true;
  }

  bool fail(std::string why) {
    failure = std::move(why);
    return false;
  }
};

Scene* made_scene = nullptr;

Scene& scene() {
  static Scene* made = [] {
    auto* s = new Scene;
    made_scene = s;
    (void)s->build();
    return s;
  }();
  return *made;
}

// Reads, on a connection of its own, a pixel of the overlay window's own image or of the screen
// at a point of the overlay.
class Looker {
 public:
  Looker(const std::string& display, std::uint64_t overlay, desktop::Rect shown)
      : m_x(XOpenDisplay(display.c_str())), m_overlay(static_cast<Window>(overlay)), m_shown(shown) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Looker() {
    if (m_x != nullptr) XCloseDisplay(m_x);
  }
  Looker(const Looker&) = delete;
  Looker& operator=(const Looker&) = delete;

  [[nodiscard]] bool connected() const { return m_x != nullptr; }

  // 0xAARRGGBB of the overlay's own image.
  std::optional<std::uint32_t> image(desktop::Point at) { return pixel(m_overlay, at); }
  // 0x00RRGGBB of the screen.
  std::optional<std::uint32_t> screen(desktop::Point at) {
    const auto p = pixel(DefaultRootWindow(m_x), {m_shown.x + at.x, m_shown.y + at.y});
    if (!p) return p;
    return *p & 0xffffffu;
  }

 private:
  std::optional<std::uint32_t> pixel(Window window, desktop::Point at) {
    XImage* image = XGetImage(m_x, window, at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return value;
  }

  Display* m_x;
  Window m_overlay;
  desktop::Rect m_shown;
};

// What a point of the panel looks like, in the overlay's image and on the screen over the table,
// and what the bare table looks like there.
struct Looks {
  std::uint32_t panel_image = 0;
  std::uint32_t panel_screen = 0;
  std::uint32_t clear_image = 0;
  std::uint32_t bare_screen = felt;
};

struct Seen {
  std::optional<double> image_ms;          // wall clock of the first image that showed the change
  std::optional<double> screen_ms;         // of the first screen that showed it
  std::optional<double> image_drawn_ms;    // the new place drawn, the old one maybe not yet clear
  std::optional<double> image_cleared_ms;  // the old place clear
  int looks = 0;
};

// Polls until both the image and the screen show the panel at `to` and not at `from`, or 5 s.
Seen watch(Looker& looker, const Looks& looks, desktop::Point from, desktop::Point to, const std::atomic<bool>& asked) {
  Seen seen;
  const auto end = Clock::now() + 5s;
  while (Clock::now() < end && (!seen.image_ms || !seen.screen_ms)) {
    if (asked) {
      ++seen.looks;
      const bool drawn = looker.image(to) == looks.panel_image;
      const bool cleared = looker.image(from) == looks.clear_image;
      const double now = wall_ms();
      if (drawn && !seen.image_drawn_ms) seen.image_drawn_ms = now;
      if (cleared && !seen.image_cleared_ms) seen.image_cleared_ms = now;
      if (drawn && cleared && !seen.image_ms) seen.image_ms = now;
      if (!seen.screen_ms && looker.screen(to) == looks.panel_screen && looker.screen(from) == looks.bare_screen) {
        seen.screen_ms = wall_ms();
      }
    }
    std::this_thread::sleep_for(2ms);
  }
  return seen;
}

void BM_page_change_to_overlay_image(benchmark::State& state) {
  auto& s = scene();
  if (!s.failure.empty()) {
    state.SkipWithError(s.failure.c_str());
    return;
  }
  // Two places of the panel, as shares of the table, far enough apart that the boxes do not meet.
  const double places[2][2] = {{0.2, 0.3}, {0.6, 0.65}};
  std::optional<desktop::Rect> boxes[2];
  for (int i : {1, 0}) {
    if (!s.set_layout(places[i][0], places[i][1]) ||
        !s.wait([&] { return (boxes[i] = s.panel_box()) && boxes[i]->x != (boxes[1 - i] ? boxes[1 - i]->x : -1); })) {
      state.SkipWithError("the panel did not move");
      return;
    }
  }
  // A point of the panel's plain background at each place: in its side padding, half-way down.
  const desktop::Point probes[2] = {{boxes[0]->x + 3, boxes[0]->y + boxes[0]->height / 2},
                                    {boxes[1]->x + 3, boxes[1]->y + boxes[1]->height / 2}};
  Looker looker(s.session->display(), s.overlay, s.shown);
  if (!looker.connected()) {
    state.SkipWithError("no connection for the looks");
    return;
  }
  // Settled at place 0 before the first change: what the panel and the bare table look like.
  Looks looks;
  if (!s.wait(
          [&] {
            const auto panel = looker.image(probes[0]);
            const auto clear = looker.image(probes[1]);
            const auto panel_screen = looker.screen(probes[0]);
            const auto bare = looker.screen(probes[1]);
            if (!panel || !clear || !panel_screen || !bare || (*panel >> 24) == 0 || (*clear >> 24) != 0 ||
                *bare != felt || *panel_screen == felt) {
              return false;
            }
            looks = {*panel, *panel_screen, *clear, *bare};
            return true;
          },
          10s)) {
    state.SkipWithError("the overlay never showed the panel at its first place");
    return;
  }
  const double load_before = load_average();
  std::vector<double> image, screen, frame, drawn, cleared;
  int look_count = 0;
  int at = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(300ms);  // each change on its own: the page and the window at rest
    s.driver->switch_to(s.overlay_view);
    const auto applied_before = s.driver->execute("return window.__applied.length;").get<std::size_t>();
    s.driver->switch_to(s.main_view);
    const int to = 1 - at;
    std::atomic<bool> asked = false;
    Seen seen;
    std::thread poll([&] { seen = watch(looker, looks, probes[at], probes[to], asked); });
    asked = true;
    const bool moved = s.set_layout(places[to][0], places[to][1]);
    poll.join();
    s.driver->switch_to(s.overlay_view);
    const json stamps =
        s.driver->execute("return [window.__applied.slice(arguments[0]), window.__frames.slice(arguments[0])];",
                          json::array({applied_before}));
    s.driver->switch_to(s.main_view);
    if (!moved || stamps[0].empty() || !seen.image_ms || !seen.screen_ms) {
      state.SkipWithError(!moved              ? "the layout was not taken"
                          : stamps[0].empty() ? "the page got no layout"
                          : !seen.image_ms    ? "the overlay's image never showed the change"
                                              : "the screen never showed the change");
      return;
    }
    const double applied = stamps[0][0].get<double>();
    image.push_back(*seen.image_ms - applied);
    screen.push_back(*seen.screen_ms - applied);
    drawn.push_back(*seen.image_drawn_ms - applied);
    cleared.push_back(*seen.image_cleared_ms - applied);
    if (!stamps[1].empty()) frame.push_back(stamps[1][0].get<double>() - applied);
    look_count += seen.looks;
    state.SetIterationTime(image.back() / 1000);
    at = to;
  }
  state.counters["changes"] = static_cast<double>(image.size());
  state.counters["image_median_ms"] = median(image);
  state.counters["image_worst_ms"] = worst(image);
  state.counters["screen_median_ms"] = median(screen);
  state.counters["screen_worst_ms"] = worst(screen);
  state.counters["image_drawn_median_ms"] = median(drawn);
  state.counters["image_cleared_median_ms"] = median(cleared);
  state.counters["next_frame_median_ms"] = median(frame);
  state.counters["next_frame_worst_ms"] = worst(frame);
  state.counters["looks_per_change"] =
      image.empty() ? 0 : static_cast<double>(look_count) / static_cast<double>(image.size());
  state.counters["load_1min_before"] = load_before;
  state.counters["load_1min_after"] = load_average();
  state.counters["composited"] = std::getenv("SELV_TEST_NO_COMPOSITOR") == nullptr ? 1 : 0;
}
BENCHMARK(BM_page_change_to_overlay_image)->Iterations(changes)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    made_scene->session.reset();
  }
  std::_Exit(0);
}
