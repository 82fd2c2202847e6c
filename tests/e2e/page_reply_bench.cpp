// A 300 MB reply to the main page's fetch of "/api/...", delivered by the real program: how long
// the program's event loop stops answering meanwhile (read from outside, as the window manager
// reads it: _NET_WM_PING round trips every 5 ms), and how much its memory peaks (VmHWM) above
// where it stood before, for the program and for its web process. And the page's side: the
// longest wait between two answers of `status`, which the page asks every 50 ms while its own
// fetch(...).then(r => r.text()) receives the reply, and the web process's peak meanwhile; the
// same while eight replies of 25 MB arrive at once.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "support/bench_session.h"
#include "support/proc_stats.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_windows.h"
#include "tools/fake_web_service.h"

// Xlib's macros last: they clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::size_t reply_size = 300'000'000;

// A line of /proc/PID/status in kB ("VmHWM", "VmRSS"), 0 when it cannot be read.
double status_kb(int pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1));
  }
  return 0;
}

// Sends _NET_WM_PING to the window over and over until stopped; the longest wait for an answer.
class Pinger {
 public:
  explicit Pinger(unsigned long window) : m_window(window), m_thread([this] { run(); }) {}
  ~Pinger() { stop(); }
  void stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  [[nodiscard]] double longest_ms() const { return m_longest_ms; }
  [[nodiscard]] int pings() const { return m_pings; }

 private:
  void run() {
    Display* x = XOpenDisplay(selv_test::bench_session().display().c_str());
    if (x == nullptr) return;
    const Window root = DefaultRootWindow(x);
    XSelectInput(x, root, SubstructureNotifyMask);  // the answers go to the root window
    const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(x, "_NET_WM_PING", False);
    for (long serial = 1; !m_stop; ++serial) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = m_window;
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(ping);
      event.xclient.data.l[1] = serial;  // stands for the timestamp: each answer names its ping
      event.xclient.data.l[2] = static_cast<long>(m_window);
      const auto sent = Clock::now();
      XSendEvent(x, m_window, False, NoEventMask, &event);
      XFlush(x);
      bool answered = false;
      while (!answered && !m_stop) {
        while (!answered && XPending(x) > 0) {
          XEvent reply{};
          XNextEvent(x, &reply);
          answered = reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                     static_cast<Atom>(reply.xclient.data.l[0]) == ping && reply.xclient.data.l[1] == serial;
        }
        if (!answered) {
          pollfd fd{ConnectionNumber(x), POLLIN, 0};
          (void)::poll(&fd, 1, 100);
        }
      }
      const double waited = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      if (answered) {
        ++m_pings;
        if (waited > m_longest_ms) m_longest_ms = waited;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XCloseDisplay(x);
  }

  unsigned long m_window;
  std::atomic<bool> m_stop{false};
  std::atomic<double> m_longest_ms{0};
  std::atomic<int> m_pings{0};
  std::thread m_thread;
};

// The program with its main page up and the page's transport in place, and a web service whose
// next answer is reply_size bytes of text.
struct Program {
  selvanite::testing::FakeWebService service;
  selv_test::TempHome home;
  std::unique_ptr<selv_test::WebDriver> driver;
  int pid = 0;
  int web = 0;  // the main page's web process
  unsigned long window = 0;

  bool start() {
    auto env = home.environment(selv_test::bench_session().display());
    env["SELVANITE_API"] = service.base_url();
    driver = std::make_unique<selv_test::WebDriver>(env, home.root() / "driver.log");
    driver->start_session(SELV_PROGRAM, {"--automation"});
    driver->set_script_timeout(std::chrono::seconds(400));
    (void)driver->execute_async(R"JS(
      const done = arguments[0];
      const check = () => {
        if (document.readyState === 'complete' && !String(window.fetch).includes('[native code]')) done(true);
        else setTimeout(check, 20);
      };
      check();
    )JS");
    const auto found =
        selv_test::wait_for_window(selv_test::bench_session().display(), "Tavelrune", std::chrono::seconds(30));
    if (!found || found->pid == 0) return false;
    pid = found->pid;
    window = found->id;
    web = selv_test::child_named(pid, "WebKitWebProces");
    return true;
  }

  void script_big_reply() {
    selvanite::testing::ScriptedAnswer answer;
    answer.fill = reply_size;
    answer.content_type = "text/plain";
    service.script({answer});
  }

  ~Program() {
    if (driver) driver->end_session();
  }
};

// Forgets a process's peak, so that the next VmHWM is the peak from now on.
void reset_peak(int pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

void ReplyOf300MegabytesToTheMainPage(benchmark::State& state) {
  Program p;
  if (!p.start()) {
    state.SkipWithError("no main window");
    return;
  }
  const int program = p.pid;
  const int web = p.web;
  auto& driver = *p.driver;
  for (auto _ : state) {
    p.script_big_reply();
    const double program_before = status_kb(program, "VmRSS");
    const double web_before = web != 0 ? status_kb(web, "VmRSS") : 0;
    double idle_longest = 0;
    {
      // The same pings with nothing to deliver: what the machine's load alone costs.
      Pinger idle(p.window);
      std::this_thread::sleep_for(std::chrono::seconds(10));
      idle.stop();
      idle_longest = idle.longest_ms();
    }
    Pinger pinger(p.window);
    const json seen = driver.execute_async(R"JS(
      const done = arguments[0];
      const start = performance.now();
      fetch('/api/hand-stats/text?id=big').then((response) => response.text())
        .then((text) => done({ length: text.length, ms: performance.now() - start }),
              (error) => done({ error: String(error) }));
    )JS");
    pinger.stop();
    if (!seen.contains("length") || seen["length"].get<std::size_t>() != reply_size) {
      state.SkipWithError(("the reply did not arrive whole: " + seen.dump()).c_str());
      return;
    }
    state.SetIterationTime(seen["ms"].get<double>() / 1000.0);
    state.counters["event_loop_longest_ms"] = pinger.longest_ms();
    state.counters["pings"] = pinger.pings();
    state.counters["idle_longest_ms"] = idle_longest;
    const auto over_body = [](double peak_kb, double before_kb) { return (peak_kb - before_kb) * 1024.0 / reply_size; };
    state.counters["program_peak_over_body"] = over_body(status_kb(program, "VmHWM"), program_before);
    if (web != 0) state.counters["web_process_peak_over_body"] = over_body(status_kb(web, "VmHWM"), web_before);
  }
}
BENCHMARK(ReplyOf300MegabytesToTheMainPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The page asks `status` every 50 ms (each call 50 ms after the previous answer) and notes the
// longest time between two answers: first for 3 s with nothing else going on, then while its own
// fetches through the page transport arrive, all at once, each read as text. The aim: at most
// 500 ms, and a web process that peaks at most twice the bodies above where it stood.
void status_while_replies_arrive(benchmark::State& state, int replies, std::size_t size) {
  Program p;
  if (!p.start() || p.web == 0) {
    state.SkipWithError("no main window or no web process");
    return;
  }
  const double bodies = static_cast<double>(size) * replies;
  for (auto _ : state) {
    selvanite::testing::ScriptedAnswer answer;
    answer.fill = size;
    answer.content_type = "text/plain";
    p.service.script(std::vector<selvanite::testing::ScriptedAnswer>(static_cast<std::size_t>(replies), answer));
    const double web_before = status_kb(p.web, "VmRSS");
    reset_peak(p.web);
    const json seen = p.driver->execute_async(R"JS(
      const [replies, done] = arguments;
      const bridge = window.__SELVANITE__;
      const poll = (stop) => {
        const seen = { longest: 0, calls: 0 };
        let last = performance.now();
        const finished = (async () => {
          while (!stop.now) {
            await bridge.invoke('status', {});
            const now = performance.now();
            seen.longest = Math.max(seen.longest, now - last);
            seen.calls += 1;
            await new Promise((resolve) => setTimeout(resolve, 50));
            last = performance.now();
          }
        })();
        return { seen, finished };
      };
      (async () => {
        const idleStop = { now: false };
        const idle = poll(idleStop);
        await new Promise((resolve) => setTimeout(resolve, 3000));
        idleStop.now = true;
        await idle.finished;
        const busyStop = { now: false };
        const busy = poll(busyStop);
        const start = performance.now();
        let lengths = [];
        let failure = null;
        try {
          const texts = [];
          for (let i = 0; i < replies; i += 1) {
            texts.push(fetch('/api/hand-stats/text?id=big' + i).then((r) => r.text()));
          }
          lengths = (await Promise.all(texts)).map((text) => text.length);
        } catch (e) {
          failure = String(e);
        }
        const ms = performance.now() - start;
        busyStop.now = true;
        await busy.finished;
        done({ lengths, failure, ms, idle: idle.seen, busy: busy.seen });
      })();
    )JS",
                                              json::array({replies}));
    if (seen.value("lengths", json::array()) !=
        json(std::vector<std::size_t>(static_cast<std::size_t>(replies), size))) {
      state.SkipWithError(("the replies did not arrive whole: " + seen.dump()).c_str());
      return;
    }
    state.SetIterationTime(seen["ms"].get<double>() / 1000.0);
    state.counters["status_longest_gap_ms"] = seen["busy"]["longest"].get<double>();
    state.counters["status_calls"] = seen["busy"]["calls"].get<double>();
    state.counters["idle_longest_gap_ms"] = seen["idle"]["longest"].get<double>();
    state.counters["web_process_peak_over_body"] = (status_kb(p.web, "VmHWM") - web_before) * 1024.0 / bodies;
  }
}

void PageStatusWhileAReplyOf300MegabytesArrives(benchmark::State& state) {
  status_while_replies_arrive(state, 1, reply_size);
}
BENCHMARK(PageStatusWhileAReplyOf300MegabytesArrives)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Several large replies at once: the page reads their slices in turn, never more slices in flight
// than for one reply, so that it answers as often as while one arrives.
void PageStatusWhileEightRepliesOf25MegabytesArrive(benchmark::State& state) {
  status_while_replies_arrive(state, 8, 25'000'000);
}
BENCHMARK(PageStatusWhileEightRepliesOf25MegabytesArrive)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
