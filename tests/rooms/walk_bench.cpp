// The walk over 100,000 hand-history files across room folders, against `find` over the same
// tree with the same filters (depth, extension, regular files, size and time of each), warm cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "rooms/history.h"
#include "temp_tree.h"

namespace {

using selvanite::rooms::testing::TempTree;

constexpr int folders = 20;         // accounts across the rooms
constexpr int days = 50;            // a sub-folder per day in each
constexpr int files_per_day = 100;  // 20 * 50 * 100 = 100,000 hand histories
constexpr int others_per_day = 10;  // and files the filters leave out

const TempTree& tree() {
  static const TempTree made;
  static const bool filled = [] {
    const TempTree& t = made;
    for (int f = 0; f < folders; ++f) {
      for (int d = 0; d < days; ++d) {
        const std::string dir = "hands/account" + std::to_string(f) + "/2024-" + std::to_string(d);
        for (int n = 0; n < files_per_day + others_per_day; ++n) {
          const char* extension = n >= files_per_day ? ".log" : n % 10 == 0 ? ".xml" : ".txt";
          t.file(dir + "/HH" + std::to_string(n) + extension, "hand");
        }
      }
    }
    return true;
  }();
  (void)filled;
  return made;
}

void BM_walk_history_files(benchmark::State& state) {
  const auto& t = tree();
  std::size_t count = 0;
  for (auto _ : state) {
    std::vector<selvanite::rooms::HistoryFile> files;
    for (int f = 0; f < folders; ++f) {
      const std::string account = "account" + std::to_string(f);
      selvanite::rooms::walk_history_files(t.at("hands/" + account), "Room/" + account, 0, files);
    }
    count = files.size();
    benchmark::DoNotOptimize(files.data());
  }
  state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(BM_walk_history_files)->Unit(benchmark::kMillisecond);

void BM_find_same_filters(benchmark::State& state) {
  const auto& t = tree();
  const std::string command = "find '" + t.at("hands").string() +
                              "' -mindepth 2 -maxdepth 5 -type f \\( -iname '*.txt' -o -iname '*.xml' \\) "
                              "-printf '%s %T@ %p\\n'";
  std::size_t count = 0;
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("find could not start");
      return;
    }
    char buffer[65536];
    count = 0;
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) {
      for (std::size_t i = 0; i < n; ++i) count += buffer[i] == '\n';
    }
    pclose(pipe);
  }
  state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(BM_find_same_filters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
