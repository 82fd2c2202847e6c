// The hand dialog and Hearth in the real program (WebKitGTK), signed in through the hosted
// service's stand-in, the web service on loopback:
//  - the web process's share of a core in each of the 6 s after a hand's dialog is drawn (a long
//    hand, and a short one split at showdown), and after steps that scroll the long hand's history
//    pane are drawn (aim: under 0.2 from the second second on), in a large window and in one so low
//    that the pane scrolls even for the short hand;
//  - Hearth from 5,000 sessions: the page transport's answer with the results to the first frame
//    that draws the calendar's days, on each of several visits (aim: 150 ms);
//  - the Database page's results curve from 300,000 points (some 53 MB): the chart reply reaching
//    the page to the first frame that draws its lines, beside a bare JSON.parse of the same text in
//    the same web process (aim: at most three times that parse), and the longest wait of a page
//    timer that asks every 10 ms meanwhile (aim: 200 ms at most), beside its longest wait at rest.
// Processor times come from the kernel's count for the process; wall times from the page's clock.
// Both grow with the machine's load: note it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosted_stand_in.h"
#include "structured_hands.h"
#include "support/bench_session.h"
#include "support/proc_stats.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "tools/fake_web_service.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using selvanite::testing::answer_with;

const std::string long_hand_id = "h-long";
const std::string split_hand_id = "h-split";
// Each measure's span: long enough to see what a scroll sets off seconds later.
constexpr int window_seconds = 6;

// 5,000 sessions over the two years up to now, a third of them in two rows (two stakes).
std::string sessions_of_two_years(int count) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const long long span = 2LL * 365 * 86'400;
  json rows = json::array();
  for (int i = 0; i < count; ++i) {
    const long long start = now - span + span * i / count;
    const long long end = start + 1800 + (i % 50) * 60;
    for (int stake = 0; stake < (i % 3 == 0 ? 2 : 1); ++stake) {
      rows.push_back({{"session_start", start},
                      {"session_end", end},
                      {"stake", stake == 0 ? "NL50" : "NL100"},
                      {"hands", 100 + i % 400},
                      {"live", false}});
    }
  }
  return rows.dump();
}

struct Program {
  selv_test::TempHome home;
  e2e::HostedStandIn stand_in{home.root()};
  selvanite::testing::FakeWebService service;
  std::unique_ptr<selv_test::WebDriver> driver;
  int web = 0;  // the main page's web process

  bool start() {
    const json row = {{"hand_id", long_hand_id},
                      {"hole_cards", {"Ah", "Kd"}},
                      {"board", {"Ks", "7d", "2c", "9h", "3s"}},
                      {"seats", {{{"pos", "BTN"}}, {{"pos", "SB"}}}},
                      {"net_won", 2.5},
                      {"timestamp", "2024-03-05 14:07:00"},
                      {"raw_text", ""}};
    service.route("/api/stats/games", {answer_with(200, R"({"games":[]})")});
    json split_row = row;
    split_row["hand_id"] = split_hand_id;
    service.route("/api/hand-stats/hands",
                  {answer_with(200, json{{"hands", {row, split_row}}, {"next", nullptr}, {"has_more", false}}.dump())});
    service.route("/api/stats/hand/parsed/" + long_hand_id, {answer_with(200, e2e::long_hand(long_hand_id).dump())});
    service.route("/api/stats/hand/parsed/" + split_hand_id, {answer_with(200, e2e::split_hand(split_hand_id).dump())});
    service.route("/api/hand-marks", {answer_with(200, R"({"marked":false})")});
    service.route("/api/hand-stats/results", {answer_with(200, sessions_of_two_years(5000))});
    auto env = home.environment(selv_test::bench_session().display());
    env["SELVANITE_API"] = service.base_url();
    driver = std::make_unique<selv_test::WebDriver>(env, home.root() / "webdriver.log");
    driver->start_session(SELV_PROGRAM, {"--automation"});
    if (!e2e::eventually([&] { return shows("#login-email"); }, 60s)) return false;
    e2e::sign_in(*driver, e2e::stand_in_email, e2e::stand_in_password);
    if (!e2e::eventually([&] { return shows("[data-testid=main-app]"); }, 60s)) return false;
    const int pid = selv_test::process_with(SELV_PROGRAM, "SELVANITE_API=" + service.base_url());
    web = pid == 0 ? 0 : selv_test::child_named(pid, "WebKitWebProces");
    return web != 0;
  }

  [[nodiscard]] bool shows(const std::string& selector) {
    return driver->execute("return document.querySelector(arguments[0]) !== null;", json::array({selector})) == true;
  }
  void click(const std::string& selector) {
    driver->execute("document.querySelector(arguments[0]).click();", json::array({selector}));
  }
  void key(const std::string& name, int times = 1) {
    driver->execute(
        "for (let i = 0; i < arguments[1]; i += 1) document.dispatchEvent(new KeyboardEvent('keydown', { key: "
        "arguments[0], bubbles: true, cancelable: true }));",
        json::array({name, times}));
  }

  // Waits until the page shows `selector` (with `step`, the replayer at that step), then for the
  // frame that draws it; false when that does not come within 30 s.
  [[nodiscard]] bool drawn(const std::string& selector, int step = -1) {
    const json done = driver->execute_async(R"JS(
      const [selector, step, done] = arguments;
      const started = performance.now();
      const shown = () => {
        const replayer = document.querySelector('[data-testid=replayer]');
        return document.querySelector(selector) !== null && (step < 0 || (replayer !== null && replayer.dataset.step === String(step)));
      };
      const check = () => {
        if (shown()) requestAnimationFrame(() => setTimeout(() => done(true)));
        else if (performance.now() - started > 30000) done(false);
        else setTimeout(check, 10);
      };
      check();
    )JS",
                                            json::array({selector, step}));
    return done == true;
  }

  // The web process's share of a core in each second of the next `window_seconds`.
  [[nodiscard]] std::vector<double> shares_over_seconds() const {
    std::vector<double> shares;
    auto at = std::chrono::steady_clock::now();
    double used = selv_test::cpu_seconds(web);
    for (int second = 0; second < window_seconds; ++second) {
      at += 1s;
      std::this_thread::sleep_until(at);
      const double now = selv_test::cpu_seconds(web);
      shares.push_back(now - used);
      used = now;
    }
    return shares;
  }

  // Waits until the web process has used under a tenth of a core over a second (at most 30 s), so
  // that what a measure sees is the work of what it measures.
  void settle() const {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    double used = selv_test::cpu_seconds(web);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1s);
      const double now = selv_test::cpu_seconds(web);
      if (now - used < 0.1) return;
      used = now;
    }
  }

  ~Program() {
    if (driver) driver->end_session();
  }
};

// Each second's median over the runs, as counters NAME_s1, NAME_s2, ..., and NAME_rest, the median
// run's mean share from the second second on (the aim: under 0.2).
void report(benchmark::State& state, const std::string& name, std::vector<std::vector<double>> runs) {
  for (std::size_t second = 0; second < static_cast<std::size_t>(window_seconds); ++second) {
    std::vector<double> values;
    for (const auto& run : runs) values.push_back(run[second]);
    std::sort(values.begin(), values.end());
    state.counters[name + "_s" + std::to_string(second + 1)] = values[values.size() / 2];
  }
  std::vector<double> rests;
  for (const auto& run : runs) rests.push_back(std::accumulate(run.begin() + 1, run.end(), 0.0) / (window_seconds - 1));
  std::sort(rests.begin(), rests.end());
  state.counters[name + "_rest"] = rests[rests.size() / 2];
}

// The dialog's table with its seats; the current line of the history pane.
const std::string dialog_drawn = "[role=dialog] [data-testid=game-table] [data-seat]";
const std::string current_line = "[data-testid=history-pane] [aria-current=step]";

void HandDialogWebProcessShare(benchmark::State& state) {
  Program p;
  if (!p.start()) {
    state.SkipWithError("not signed in, or no web process");
    return;
  }
  // The window's size: a low one makes the history pane scroll at rest.
  p.driver->set_window_size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  p.click("[aria-label=Hands]");
  if (!e2e::eventually([&] { return p.shows("[data-hand=\"" + split_hand_id + "\"]"); }, 30s)) {
    state.SkipWithError("no hand listed");
    return;
  }
  // Clicked as a player does: the pointer then rests where the row was, over the dialog. The
  // measure starts once the dialog's table is drawn.
  const auto open = [&](const std::string& id) {
    p.settle();
    p.driver->click(p.driver->find_css("[data-hand=\"" + id + "\"]"));
    return p.drawn(dialog_drawn) && p.shows("[data-testid=history-pane]");
  };
  const auto close = [&] {
    p.click("[role=dialog] [aria-label=Close]");
    return e2e::eventually([&] { return !p.shows("[role=dialog]"); }, 30s);
  };
  for (auto _ : state) {
    std::vector<std::vector<double>> rest, open_long, open_split, end, home, steps;
    for (int run = 0; run < 5; ++run) {
      // The page alone: what the machine's load shows of it.
      p.settle();
      rest.push_back(p.shares_over_seconds());
      // The short split hand, as the first dialog of the run: the first one opened in the program's
      // life draws the most.
      if (!open(split_hand_id)) {
        state.SkipWithError("the split hand's dialog was not drawn with its history pane");
        return;
      }
      open_split.push_back(p.shares_over_seconds());
      if (!close()) {
        state.SkipWithError("the dialog did not close");
        return;
      }
      if (!open(long_hand_id)) {
        state.SkipWithError("the long hand's dialog was not drawn with its history pane");
        return;
      }
      open_long.push_back(p.shares_over_seconds());
      const int last =
          p.driver->execute("return Number(document.querySelector('[data-testid=replayer]').dataset.steps) - 1;");
      // Steps that scroll the history pane: to its end, back to its start, and forty one by one,
      // each measured from the frame that draws it.
      p.settle();
      p.key("End");
      if (!p.drawn(current_line, last)) break;
      end.push_back(p.shares_over_seconds());
      p.settle();
      p.key("Home");
      if (!p.drawn(current_line, 0)) break;
      home.push_back(p.shares_over_seconds());
      p.settle();
      p.key("ArrowRight", 40);
      if (!p.drawn(current_line, std::min(40, last))) break;
      steps.push_back(p.shares_over_seconds());
      if (!close()) break;
    }
    if (steps.size() < 5) {
      state.SkipWithError("a step was not drawn, or the dialog did not close");
      return;
    }
    report(state, "rest", rest);
    report(state, "open_split", open_split);
    // The first dialog of the program's life, apart.
    state.counters["open_split_first_rest"] =
        std::accumulate(open_split.front().begin() + 1, open_split.front().end(), 0.0) / (window_seconds - 1);
    report(state, "open_long", open_long);
    report(state, "end", end);
    report(state, "home", home);
    report(state, "steps", steps);
  }
}
BENCHMARK(HandDialogWebProcessShare)
    ->Args({1280, 860})
    ->Args({1100, 600})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void HearthFrom5000Sessions(benchmark::State& state) {
  Program p;
  if (!p.start()) {
    state.SkipWithError("not signed in, or no web process");
    return;
  }
  p.driver->set_script_timeout(60s);
  for (auto _ : state) {
    std::vector<double> visits;
    for (int visit = 0; visit < 15; ++visit) {
      const json seen = p.driver->execute_async(R"JS(
        const done = arguments[0];
        const original = window.fetch;
        let repliedAt = null;
        window.fetch = function (...args) {
          const reply = original.apply(this, args);
          if (String(args[0]).includes('/api/hand-stats/results') && String(args[0]).includes('sessions='))
            reply.then(() => { repliedAt ??= performance.now(); }, () => undefined);
          return reply;
        };
        const drawn = () => {
          window.fetch = original;
          requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => done({ ms: performance.now() - repliedAt });
            channel.port2.postMessage(null);
          });
        };
        const observer = new MutationObserver(() => {
          if (repliedAt !== null && document.querySelector('[data-testid=calendar] [data-testid=calendar-day]')) {
            observer.disconnect();
            drawn();
          }
        });
        observer.observe(document.body, { childList: true, subtree: true });
        document.querySelector('[aria-label=Hearth]').click();
      )JS");
      if (!seen.contains("ms")) {
        state.SkipWithError(("Hearth not drawn: " + seen.dump()).c_str());
        return;
      }
      visits.push_back(seen["ms"].get<double>());
      // Away and back: the page is made again, and fetches again.
      p.click("[aria-label=Feedback]");
      if (!e2e::eventually([&] { return !p.shows("[data-testid=calendar]"); }, 30s)) {
        state.SkipWithError("Hearth did not go");
        return;
      }
    }
    // The first visit also loads and compiles the page's code; the others find it ready.
    state.counters["first_ms"] = visits.front();
    std::vector<double> first_five(visits.begin(), visits.begin() + 5);
    std::sort(first_five.begin(), first_five.end());
    state.counters["median_of_five_ms"] = first_five[2];
    std::sort(visits.begin(), visits.end());
    state.counters["median_ms"] = visits[visits.size() / 2];
    state.counters["fastest_ms"] = visits.front();
    state.counters["slowest_ms"] = visits.back();
  }
}
BENCHMARK(HearthFrom5000Sessions)->Iterations(1)->Unit(benchmark::kMillisecond);

// A chart reply of `count` points: a random walk in cents, in money and in big blinds of 0.05.
std::string chart_of(int count) {
  std::string body = "[";
  body.reserve(static_cast<std::size_t>(count) * 180);
  long long won = 0;
  long long ev = 0;
  long long without_showdown = 0;
  unsigned state = 12345;
  const auto step = [&](int spread) {
    state = state * 1'103'515'245U + 12'345U;
    return static_cast<long long>((state >> 8) % static_cast<unsigned>(2 * spread + 1)) - spread;
  };
  char point[400];
  for (int i = 0; i < count; ++i) {
    won += step(2500);
    ev += step(1900);
    without_showdown += step(700);
    const int n =
        std::snprintf(point, sizeof point,
                      "%s{\"hand_num\":%d,\"won\":%.2f,\"won_ev\":%.2f,\"won_without_showdown\":%.2f,\"won_bb\":%.3f,"
                      "\"won_ev_bb\":%.3f,\"won_without_showdown_bb\":%.3f,\"currency\":\"USD\"}",
                      i == 0 ? "" : ",", i + 1, static_cast<double>(won) / 100, static_cast<double>(ev) / 100,
                      static_cast<double>(without_showdown) / 100, static_cast<double>(won) / 5,
                      static_cast<double>(ev) / 5, static_cast<double>(without_showdown) / 5);
    body.append(point, static_cast<std::size_t>(n));
  }
  body += "]";
  return body;
}

// The machine's load over the last minute, as /proc/loadavg has it.
double load_average() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A page timer every 10 ms, keeping in `longest` the longest it waited for its turn (`last`: its
// last turn; `timer`: to stop it).
constexpr std::string_view longest_wait_timer = R"JS(
  let last = performance.now();
  let longest = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 10);
)JS";

void ResultsCurveOf300000Points(benchmark::State& state) {
  Program p;
  if (!p.start()) {
    state.SkipWithError("not signed in, or no web process");
    return;
  }
  const std::string chart = chart_of(300'000);
  state.counters["reply_mb"] = static_cast<double>(chart.size()) / 1e6;
  p.service.route("/api/hand-stats/chart", {answer_with(200, chart)});
  p.service.route("/api/hand-stats/results", {answer_with(200, json::array({{{"stake", "NL50"},
                                                                             {"site", "Winamax"},
                                                                             {"game", "No Ante"},
                                                                             {"hands", 300'000},
                                                                             {"won", 1200},
                                                                             {"won_bb", 24000},
                                                                             {"won_ev", 900},
                                                                             {"won_ev_bb", 18000},
                                                                             {"currency", "USD"}}})
                                                                   .dump())});
  p.driver->set_script_timeout(120s);
  const auto away = [&] {
    p.click("[aria-label=Feedback]");
    return e2e::eventually([&] { return !p.shows("[data-testid=results-curve]"); }, 60s);
  };
  for (auto _ : state) {
    std::vector<double> drawn, parse, gap, gap_after, visit, idle;
    double load = 0;
    for (int run = 0; run < 5; ++run) {
      if (!away()) {
        state.SkipWithError("the Database page did not go");
        return;
      }
      p.settle();
      load += load_average() / 5;
      // The same timer for 2 s with nothing going on: what the machine's load alone costs it.
      const json rest = p.driver->execute_async(std::string(longest_wait_timer) + R"JS(
        const done = arguments[0];
        setTimeout(() => { clearInterval(timer); done(longest); }, 2000);
      )JS");
      idle.push_back(rest.is_number() ? rest.get<double>() : 0);
      // The timer's longest wait, until the curve is drawn and for a second after.
      const json seen = p.driver->execute_async(std::string(longest_wait_timer) + R"JS(
        const done = arguments[0];
        const original = window.fetch;
        let repliedAt = null;
        window.fetch = function (...args) {
          const reply = original.apply(this, args);
          if (String(args[0]).startsWith('/api/hand-stats/chart'))
            reply.then(() => { repliedAt ??= performance.now(); }, () => undefined);
          return reply;
        };
        const lines = () =>
          document.querySelector('[data-testid=results-curve] [data-curve-unit]:not([hidden]) path[data-series]') !== null;
        const start = performance.now();
        const finish = () => {
          window.fetch = original;
          requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => {
              const drawnAt = performance.now();
              const untilDrawn = Math.max(longest, drawnAt - last);
              setTimeout(() => {
                clearInterval(timer);
                done({ drawn: drawnAt - repliedAt, visit: drawnAt - start, gap: untilDrawn,
                       after: Math.max(longest, performance.now() - last) });
              }, 1000);
            };
            channel.port2.postMessage(null);
          });
        };
        const observer = new MutationObserver(() => {
          if (repliedAt !== null && lines()) {
            observer.disconnect();
            finish();
          }
        });
        observer.observe(document.body, { childList: true, subtree: true, attributes: true });
        document.querySelector('[aria-label=Database]').click();
      )JS");
      if (!seen.contains("drawn") || seen["drawn"].is_null()) {
        state.SkipWithError(("the curve was not drawn: " + seen.dump()).c_str());
        return;
      }
      drawn.push_back(seen["drawn"].get<double>());
      visit.push_back(seen["visit"].get<double>());
      gap.push_back(seen["gap"].get<double>());
      gap_after.push_back(seen["after"].get<double>());
      // The same text parsed bare in the same web process, once the page is at rest.
      p.settle();
      const json bare = p.driver->execute_async(R"JS(
        const done = arguments[0];
        fetch('/api/hand-stats/chart?variant=bench').then((r) => r.text()).then((text) => {
          text.charCodeAt(text.length - 1); // the text whole in one piece before the clock starts
          const start = performance.now();
          const points = JSON.parse(text);
          done({ ms: performance.now() - start, points: points.length });
        }, (error) => done({ error: String(error) }));
      )JS");
      if (!bare.contains("ms")) {
        state.SkipWithError(("no bare parse: " + bare.dump()).c_str());
        return;
      }
      parse.push_back(bare["ms"].get<double>());
    }
    state.counters["load"] = load;
    state.counters["drawn_median_ms"] = median_of(drawn);
    state.counters["drawn_slowest_ms"] = *std::max_element(drawn.begin(), drawn.end());
    state.counters["visit_median_ms"] = median_of(visit);
    state.counters["bare_parse_median_ms"] = median_of(parse);
    state.counters["drawn_over_parse"] = median_of(drawn) / median_of(parse);
    state.counters["timer_gap_median_ms"] = median_of(gap);
    state.counters["timer_gap_longest_ms"] = *std::max_element(gap.begin(), gap.end());
    state.counters["timer_gap_with_1s_after_ms"] = *std::max_element(gap_after.begin(), gap_after.end());
    state.counters["idle_timer_gap_longest_ms"] = *std::max_element(idle.begin(), idle.end());
  }
}
BENCHMARK(ResultsCurveOf300000Points)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
