// How long one listing of the windows takes with 200 top-level windows open, 12 of them tables:
// on X11 (Xvfb + openbox, windows of real client processes) and on the memory desktop. And on that
// desktop, how long the button presser's five probes take to read a table under a window that
// covers them, from the table's own image and from the screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

#include "tools/busy_desktop.h"

namespace {

// What table management keeps of a listing: visible, unowned, titled windows of a poker client.
bool is_table(const desktop::WindowInfo& w) {
  const bool poker = w.executable.ends_with("PokerStars.exe") || w.executable.ends_with("Winamax.exe");
  // The lobbies are the client's other windows.
  const bool lobby = w.title && w.title->starts_with("PokerStars Lobby");
  return w.visible && w.owner == desktop::no_window && w.title && poker && !lobby;
}

// Everything of every window in one listing.
void run_full_listing(benchmark::State& state, desktop::Desktop& d) {
  std::size_t tables = 0;
  for (auto _ : state) {
    const auto windows = d.windows();
    tables = static_cast<std::size_t>(std::count_if(windows.begin(), windows.end(), is_table));
    benchmark::DoNotOptimize(tables);
  }
  state.counters["windows"] = static_cast<double>(d.windows().size());
  state.counters["tables"] = static_cast<double>(tables);
}

// The cheap way: a listing without frames, then the frames of the tables only.
void run_table_search(benchmark::State& state, desktop::Desktop& d) {
  using desktop::Facts;
  std::size_t tables = 0;
  for (auto _ : state) {
    std::vector<desktop::WindowId> found;
    for (const auto& w : d.windows(Facts::title | Facts::owner | Facts::state | Facts::process)) {
      if (is_table(w)) {
        found.push_back(w.id);
      }
    }
    const auto frames = d.facts_of(found, Facts::frame);
    tables = static_cast<std::size_t>(
        std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f.has_value() && f->frame.width > 0; }));
    benchmark::DoNotOptimize(tables);
  }
  state.counters["tables"] = static_cast<double>(tables);
}

std::unique_ptr<tools::BusyDesktop> g_scene;  // made by the first X11 benchmark that runs

tools::BusyDesktop* x11_scene() {
  if (!g_scene) g_scene = tools::BusyDesktop::open();
  return g_scene.get();
}

void BM_ListWindowsX11(benchmark::State& state) {
  tools::BusyDesktop* scene = x11_scene();
  if (!scene->desktop) {
    state.SkipWithError("no X session");
    return;
  }
  run_full_listing(state, *scene->desktop);
}
BENCHMARK(BM_ListWindowsX11)->Unit(benchmark::kMicrosecond);

void BM_FindTablesX11(benchmark::State& state) {
  tools::BusyDesktop* scene = x11_scene();
  if (!scene->desktop) {
    state.SkipWithError("no X session");
    return;
  }
  run_table_search(state, *scene->desktop);
}
BENCHMARK(BM_FindTablesX11)->Unit(benchmark::kMicrosecond);

// A table whose client draws a lit row (redrawn on exposure), an unmanaged window over the row,
// and the five probes on it.
struct CoveredTable {
  std::unique_ptr<tools::FakeTableClient> client;
  desktop::WindowId table = desktop::no_window;
  std::array<desktop::Rect, 5> probes{};
};

std::unique_ptr<CoveredTable> covered_table(tools::BusyDesktop& scene) {
  auto made = std::make_unique<CoveredTable>();
  tools::FakeTableClient::Options options;
  options.executable_name = "Winamax.exe";
  options.display = scene.session->display();
  made->client = tools::FakeTableClient::start(options);
  if (!made->client) return nullptr;
  made->table = made->client->open("covered", 800, 550, "Winamax Covered");
  if (made->table == 0) return nullptr;
  made->client->send("rect covered 300 500 60 12 ff0000");
  if (!made->client->sync()) return nullptr;
  std::optional<desktop::Rect> area;
  for (int tries = 0; tries < 200 && !area; ++tries) area = scene.desktop->client_rect(made->table);
  if (!area) return nullptr;
  if (made->client->popup("panel", area->x + 280, area->y + 480, 120, 50) == 0) return nullptr;
  for (std::size_t k = 0; k < made->probes.size(); ++k) {
    made->probes[k] = {area->x + 305 + static_cast<std::int32_t>(k) * 12, area->y + 506, 1, 1};
  }
  return made;
}

void BM_ProbeCoveredTableX11(benchmark::State& state) {
  tools::BusyDesktop* scene = x11_scene();
  const auto covered = scene->desktop ? covered_table(*scene) : nullptr;
  if (!covered) {
    state.SkipWithError("no X session or no table");
    return;
  }
  const bool own = state.range(0) != 0;
  std::size_t lit = 0;
  for (auto _ : state) {
    lit = 0;
    if (own) {
      for (const auto& read : scene->desktop->read_window_pixels(covered->table, covered->probes)) {
        if (read && read->at(0, 0) == 0xff0000u) ++lit;
      }
    } else {
      for (const auto& probe : covered->probes) {
        const auto read = scene->desktop->read_pixels(probe);
        if (read && read->at(0, 0) == 0xff0000u) ++lit;
      }
    }
    benchmark::DoNotOptimize(lit);
  }
  state.SetLabel(own ? "the table's own image" : "the screen");
  state.counters["lit"] = static_cast<double>(lit);
}
BENCHMARK(BM_ProbeCoveredTableX11)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ListWindowsMemory(benchmark::State& state) {
  desktop::MemoryDesktop d;
  tools::fill_busy(d);
  run_full_listing(state, d);
}
BENCHMARK(BM_ListWindowsMemory)->Unit(benchmark::kMicrosecond);

void BM_FindTablesMemory(benchmark::State& state) {
  desktop::MemoryDesktop d;
  tools::fill_busy(d);
  run_table_search(state, d);
}
BENCHMARK(BM_FindTablesMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Ends the clients, the window manager and the display.
  g_scene.reset();
  return 0;
}
