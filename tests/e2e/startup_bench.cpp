// Cold start of the real program to its main page loaded, and the bridge round trip (page ->
// native -> page), each reported as the median of repeated runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "support/bench_session.h"
#include "support/temp_home.h"
#include "support/webdriver.h"

namespace {

using nlohmann::json;

// Milliseconds since the UNIX epoch, the clock of the page's performance.timing.
double epoch_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// From the moment a program is asked to start (by WebKitWebDriver, with --automation) until its
// page has fired "load": the program with its main page, and a bare WebKitGTK window of the same
// size on an empty page, the yardstick of the first.
void cold_start(benchmark::State& state, const char* binary) {
  for (auto _ : state) {
    selv_test::TempHome home;  // a first start: no caches, no storage
    selv_test::WebDriver driver(home.environment(selv_test::bench_session().display()), home.root() / "driver.log");
    const double asked = epoch_ms();
    driver.start_session(binary, {"--automation"});
    const json loaded = driver.execute_async(R"JS(
      const done = arguments[0];
      const finish = () => done(performance.timing.loadEventEnd);
      if (document.readyState === 'complete' && performance.timing.loadEventEnd > 0) finish();
      else window.addEventListener('load', () => setTimeout(finish, 0));
    )JS");
    state.SetIterationTime((loaded.get<double>() - asked) / 1000.0);
    driver.end_session();
  }
}

void ColdStartToMainPageLoaded(benchmark::State& state) { cold_start(state, SELV_PROGRAM); }
BENCHMARK(ColdStartToMainPageLoaded)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void ColdStartOfABareWebKitWindow(benchmark::State& state) { cold_start(state, SELV_BARE_WINDOW); }
BENCHMARK(ColdStartOfABareWebKitWindow)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// One invoke of a shell command from the page until its answer is back in the page, timed in
// the page. The page's clock is coarse (1 ms), so each iteration times 200 calls in a row and
// reports their mean; the repetitions give the median of those.
void BridgeRoundTrip(benchmark::State& state) {
  selv_test::TempHome home;
  selv_test::WebDriver driver(home.environment(selv_test::bench_session().display()), home.root() / "driver.log");
  driver.start_session(SELV_PROGRAM, {"--automation"});
  for (auto _ : state) {
    state.SetIterationTime(driver.mean_round_trip_ms("plugin:app|version", 200) / 1000.0);
  }
  driver.end_session();
}
BENCHMARK(BridgeRoundTrip)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
