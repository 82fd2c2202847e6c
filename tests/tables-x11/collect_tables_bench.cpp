// Collecting the tables with 200 top-level windows open, 12 of them tables, on X11 (Xvfb +
// openbox, windows of real client processes) and on the memory desktop. Aim: under 3 ms on X11.
#include <benchmark/benchmark.h>

#include "tiles/tables.h"
#include "tools/busy_desktop.h"

namespace {

void run_collection(benchmark::State& state, desktop::Desktop& d) {
  std::size_t tables = 0;
  for (auto _ : state) {
    const auto found = selvanite::tiles::collect_tables(d);
    tables = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["windows"] = static_cast<double>(d.windows().size());
  state.counters["tables"] = static_cast<double>(tables);
}

std::unique_ptr<tools::BusyDesktop> g_scene;  // made by the first X11 benchmark that runs

tools::BusyDesktop* x11_scene() {
  if (!g_scene) g_scene = tools::BusyDesktop::open();
  return g_scene.get();
}

void BM_collect_tables_x11(benchmark::State& state) {
  auto* scene = x11_scene();
  if (!scene->desktop) {
    state.SkipWithError("no X session");
    return;
  }
  run_collection(state, *scene->desktop);
}
BENCHMARK(BM_collect_tables_x11)->Unit(benchmark::kMillisecond);

void BM_collect_tables_memory(benchmark::State& state) {
  desktop::MemoryDesktop d;
  tools::fill_busy(d);
  run_collection(state, d);
}
BENCHMARK(BM_collect_tables_memory)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Ends the clients (and their folders), the window manager and the display.
  g_scene.reset();
  return 0;
}
