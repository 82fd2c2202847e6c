// The Tables page's poll in the real program: one tables_view from the page until its answer is
// back in the page, with 24 tables open on two monitors, beside the bridge round trip of a command
// that does no work, measured in the same run (label bench). Each is the median of repetitions of
// the mean of 100 calls in a row.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "support/environment.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "tools/fake_table_client.h"

namespace {

constexpr int tables = 24;
constexpr int calls = 100;

std::unique_ptr<selv_test::XSession> session;
std::unique_ptr<selv_test::WebDriver> driver;

void BridgeRoundTrip(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(driver->mean_round_trip_ms("plugin:app|version", calls) / 1000.0);
}
BENCHMARK(BridgeRoundTrip)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void TablesViewRoundTrip(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(driver->mean_round_trip_ms("tables_view", calls) / 1000.0);
}
BENCHMARK(TablesViewRoundTrip)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  session = std::make_unique<selv_test::XSession>();
  selv_test::set_env("DISPLAY", session->display().c_str());
  if (!session->split_screen("LEFT", "RIGHT")) return 1;
  tools::FakeTableClient::Options options;
  options.executable_name = "Winamax.exe";
  auto client = tools::FakeTableClient::start(options);
  if (!client) return 1;
  for (int i = 1; i <= tables; ++i) {
    if (client->open("t" + std::to_string(i), 640, 480, "Winamax Lyon " + std::to_string(i)) == 0) return 1;
  }
  selv_test::TempHome home;
  driver = std::make_unique<selv_test::WebDriver>(home.environment(session->display()), home.root() / "driver.log");
  driver->start_session(SELV_PROGRAM, {"--automation"});
  // A grid with cells on both monitors, as the page shows it.
  (void)driver->invoke("tables_grid", {{"grid", {{"cells", {{"LEFT", 6}, {"RIGHT", 6}}}, {"auto", false}}}});
  const auto view = driver->invoke("tables_view");
  if (view["answer"]["tables"].size() != tables) return 1;

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  driver->end_session();
  driver.reset();
  client.reset();
  session.reset();
  return 0;
}
