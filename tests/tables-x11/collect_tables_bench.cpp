// Collecting the tables with 200 top-level windows open, 12 of them tables, on X11 (Xvfb +
// openbox, windows of real client processes) and on the memory desktop. Aim: under 3 ms on X11.
#include <benchmark/benchmark.h>

#include <iostream>

#include "desktop/memory.h"
#include "desktop/x11.h"
#include "support/x_session.h"
#include "tiles/tables.h"
#include "tools/fake_table_client.h"

namespace {

constexpr int table_count = 12;
constexpr int other_count = 188;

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
    if (!s->session) return s;
    const auto start = [&](const std::string& name, const std::string& argv0 = {}) {
      tools::FakeTableClient::Options options;
      options.executable_name = name;
      options.argv0 = argv0;
      options.display = s->session->display();
      s->clients.push_back(tools::FakeTableClient::start(options));
      return s->clients.back().get();
    };
    auto* stars = start("PokerStars.exe");
    auto* winamax = start("wine64-preloader", "C:\\Program Files\\Winamax\\Winamax.exe");
    int opened = 0;
    for (int i = 0; i < table_count / 2; ++i) {
      opened += stars->open("t" + std::to_string(i), 640, 480, "Table " + std::to_string(i) + " - NL 2") != 0;
      opened += winamax->open("t" + std::to_string(i), 640, 480, "Winamax Lyon " + std::to_string(i)) != 0;
    }
    // The rest of a busy desktop, the clients' lobbies and dialogs among them.
    std::vector<tools::FakeTableClient*> others{start("editor"), start("browser"), start("chat"), stars};
    for (int i = 0; i < other_count; ++i) {
      auto* c = others[static_cast<std::size_t>(i) % others.size()];
      const std::string name = "w" + std::to_string(i);
      const std::string title = c == stars ? "PokerStars Lobby - " + std::to_string(i) : "Document " + std::to_string(i);
      opened += c->open(name, 300, 200, title) != 0;
      if (i % 10 == 9) c->send("owner " + name + " w" + std::to_string(i - 4));
    }
    for (auto& c : s->clients) c->sync();
    if (opened != table_count + other_count) std::cerr << "only " << opened << " windows opened\n";
    auto connected = desktop::connect_x11(s->session->display());
    if (!connected) {
      std::cerr << connected.error().text << "\n";
      return s;
    }
    s->desktop = std::move(*connected);
    // The window manager takes its time to manage two hundred new windows.
    const bool all = s->session->wait_until(
        [&] { return s->desktop->windows().size() >= table_count + other_count; }, std::chrono::seconds(60));
    if (!all) std::cerr << "only " << s->desktop->windows().size() << " windows are managed\n";
  }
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
  for (int i = 0; i < table_count + other_count; ++i) {
    desktop::MemoryWindow w;
    const bool table = i % 16 == 0 && i / 16 < table_count;
    w.title = table ? "Winamax Lyon " + std::to_string(i) : "Document " + std::to_string(i);
    w.executable = table ? "C:\\Winamax\\Winamax.exe" : "/usr/bin/editor";
    w.frame = {i, i, 640, 480};
    d.open(w);
  }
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
