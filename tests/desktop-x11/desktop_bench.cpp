// How long one listing of the windows takes with 200 top-level windows open, 12 of them tables:
// on X11 (Xvfb + openbox, windows of real client processes) and on the memory desktop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>

#include "desktop/memory.h"
#include "desktop/x11.h"
#include "support/x_session.h"
#include "tools/fake_table_client.h"

namespace {

constexpr int table_count = 12;
constexpr int other_count = 188;

// What table management keeps of a listing: visible, unowned, titled windows of a poker client.
bool is_table(const desktop::WindowInfo& w) {
  const bool poker = w.executable.ends_with("PokerStars.exe") || w.executable.ends_with("/Winamax");
  return w.visible && w.owner == desktop::no_window && w.title && poker;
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
    tables = static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](const auto& f) {
      return f.has_value() && f->frame.width > 0;
    }));
    benchmark::DoNotOptimize(tables);
  }
  state.counters["tables"] = static_cast<double>(tables);
}

struct X11Scene {
  std::unique_ptr<selv_test::XSession> session;
  std::vector<std::unique_ptr<tools::FakeTableClient>> clients;
  std::unique_ptr<desktop::Desktop> desktop;
};

std::unique_ptr<X11Scene> g_scene;  // made by the first X11 benchmark that runs

X11Scene* x11_scene() {
  if (!g_scene) {
    g_scene = std::make_unique<X11Scene>();
    X11Scene* s = g_scene.get();
    s->session = selv_test::XSession::start();
    if (!s->session) {
      return s;
    }
    const auto start = [&](const std::string& name) {
      tools::FakeTableClient::Options options;
      options.executable_name = name;
      options.display = s->session->display();
      s->clients.push_back(tools::FakeTableClient::start(options));
      return s->clients.back().get();
    };
    auto* stars = start("PokerStars.exe");
    auto* winamax = start("Winamax");
    for (int i = 0; i < table_count / 2; ++i) {
      stars->open("t" + std::to_string(i), 640, 480, "PokerStars - Table " + std::to_string(i));
      winamax->open("t" + std::to_string(i), 640, 480, "Winamax Lyon " + std::to_string(i));
    }
    // The rest of a busy desktop: several programs with many windows, some of them dialogs.
    std::vector<tools::FakeTableClient*> others{start("editor"), start("browser"), start("chat"), start("mail")};
    for (int i = 0; i < other_count; ++i) {
      auto* c = others[static_cast<std::size_t>(i) % others.size()];
      const std::string name = "w" + std::to_string(i);
      c->open(name, 300, 200, "Document " + std::to_string(i) + " - Editor");
      if (i % 10 == 9) {
        c->send("owner " + name + " w" + std::to_string(i - 4));
      }
    }
    for (auto& c : s->clients) {
      c->sync();
    }
    auto connected = desktop::connect_x11(s->session->display());
    if (!connected) {
      std::cerr << connected.error().text << '\n';
      return s;
    }
    s->desktop = std::move(*connected);
    s->session->wait_until([&] { return s->desktop->windows().size() >= table_count + other_count; },
                           std::chrono::seconds(60));
  }
  return g_scene.get();
}

void BM_ListWindowsX11(benchmark::State& state) {
  X11Scene* scene = x11_scene();
  if (!scene->desktop) {
    state.SkipWithError("no X session");
    return;
  }
  run_full_listing(state, *scene->desktop);
}
BENCHMARK(BM_ListWindowsX11)->Unit(benchmark::kMicrosecond);

void BM_FindTablesX11(benchmark::State& state) {
  X11Scene* scene = x11_scene();
  if (!scene->desktop) {
    state.SkipWithError("no X session");
    return;
  }
  run_table_search(state, *scene->desktop);
}
BENCHMARK(BM_FindTablesX11)->Unit(benchmark::kMicrosecond);

void fill(desktop::MemoryDesktop& d) {
  for (int i = 0; i < table_count + other_count; ++i) {
    desktop::MemoryWindow w;
    const bool table = i < table_count;
    w.title = table ? "PokerStars - Table " + std::to_string(i) : "Document " + std::to_string(i);
    w.executable = table ? "C:\\PokerStars\\PokerStars.exe" : "/usr/bin/editor";
    w.process = table ? 100 : 200 + i % 4;
    w.frame = {i, i, 640, 480};
    d.open(w);
  }
}

void BM_ListWindowsMemory(benchmark::State& state) {
  desktop::MemoryDesktop d;
  fill(d);
  run_full_listing(state, d);
}
BENCHMARK(BM_ListWindowsMemory)->Unit(benchmark::kMicrosecond);

void BM_FindTablesMemory(benchmark::State& state) {
  desktop::MemoryDesktop d;
  fill(d);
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
