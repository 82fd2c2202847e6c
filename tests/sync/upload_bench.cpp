// Timing and memory figures of the hand-history tail and the upload, each beside what it is
// measured against: a bare pread of the same bytes, curl sending the same body to the same sink,
// the walk alone. The memory figures are the growth of the process's peak resident size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "rooms/history.h"
#include "shell/testing/fake_app.h"
#include "sync/history_tail.h"
#include "sync/multipart_body.h"
#include "sync/shared.h"
#include "sync/upload_step.h"
#include "sync_fixture.h"

extern char** environ;

namespace {

using namespace selvanite::sync;
using selvanite::testing::SyncWorld;
namespace fs = std::filesystem;

constexpr std::uint64_t MiB = 1 << 20;
constexpr std::size_t tail_bytes = mark_tail_bytes;

// A file of `size` bytes, a hole but for its last 4 MiB of hand-history text.
fs::path file_with_text_at_end(const fs::path& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  (void)::ftruncate(fd, static_cast<off_t>(size));
  std::string text;
  while (text.size() < 4 * MiB) text += "Seat 3: player (2.40) folded before Flop\r\n";
  text.resize(4 * MiB);
  (void)::pwrite(fd, text.data(), text.size(), static_cast<off_t>(size - text.size()));
  ::close(fd);
  return path;
}

struct TailFiles {
  selvanite::testing::TempDir dir;
  fs::path sparse = file_with_text_at_end(dir.path() / "big.txt", 4ULL << 30);
  fs::path small = file_with_text_at_end(dir.path() / "small.txt", 4 * MiB);
};
TailFiles& tail_files() {
  static TailFiles files;
  return files;
}

void BM_TailOf4GBFile(benchmark::State& state) {
  const fs::path& sparse = tail_files().sparse;  // made before the timing starts
  for (auto _ : state) benchmark::DoNotOptimize(read_history_tail(sparse, tail_bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(tail_bytes));
}
BENCHMARK(BM_TailOf4GBFile)->Unit(benchmark::kMicrosecond);

void BM_TailOf4MBFile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_history_tail(tail_files().small, tail_bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(tail_bytes));
}
BENCHMARK(BM_TailOf4MBFile)->Unit(benchmark::kMicrosecond);

// The same last 2 MiB of the 4 GB file read by one pread into a new text, nothing more.
void BM_PreadOfTheSameBytes(benchmark::State& state) {
  const fs::path& path = tail_files().sparse;
  const auto size = fs::file_size(path);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    bytes.resize_and_overwrite(tail_bytes, [&](char* p, std::size_t n) {
      const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(size - n));
      return got < 0 ? 0 : static_cast<std::size_t>(got);
    });
    ::close(fd);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(tail_bytes));
}
BENCHMARK(BM_PreadOfTheSameBytes)->Unit(benchmark::kMicrosecond);

// 300 files of 32 MiB in all, sent as one batch to a loopback sink that reads and drops bodies.
struct BatchWorld {
  SyncWorld world;
  BatchWorld() {
    world.service.keep_bodies(false);
    const std::string line = "Seat 3: player (2.40) folded before Flop\r\n";
    std::string content;
    while (content.size() < batch_cap / 300) content += line;
    content.resize(batch_cap / 300);
    for (int i = 0; i < 300; ++i) world.file("2024/" + std::to_string(i) + ".txt", content, 1700000000 + i);
  }
  void upload() {
    {
      auto shared = lock_shared(world.app);
      shared->sent.clear();
      shared->sync_now = true;
      shared->state_path = world.dir.path() / "state.json";
    }
    upload_step(world.app, world.clocks());
  }
};

void BM_UploadA32MiBBatch(benchmark::State& state) {
  BatchWorld batch;
  for (auto _ : state) batch.upload();
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch_cap));
}
BENCHMARK(BM_UploadA32MiBBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// curl --data-binary @body with the very body and headers of that upload.
void BM_CurlSendsTheSameBody(benchmark::State& state) {
  BatchWorld batch;
  std::vector<selvanite::rooms::HistoryFile> files;
  selvanite::rooms::walk_history_files(batch.world.folder, "HH", 0, files);
  const auto candidates = upload_candidates(files, {});
  MultipartBody body(multipart_boundary(batch.world.wall), batch_cap);
  for (const auto& file : candidates) (void)body.add_file(file.path, file.label);
  body.close();
  const auto body_file = batch.world.dir.path() / "body";
  std::ofstream(body_file, std::ios::binary)
      .write(body.bytes().data(), static_cast<std::streamsize>(body.bytes().size()));
  std::vector<std::string> args = {"curl",
                                   "-s",
                                   "-o",
                                   "/dev/null",
                                   "-H",
                                   "Authorization: Bearer tok",
                                   "-H",
                                   "Content-Type: multipart/form-data; boundary=" + body.boundary(),
                                   "-H",
                                   "Expect:",
                                   "--data-binary",
                                   "@" + body_file.string(),
                                   batch.world.service.base_url() + "/api/user-hand-import"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("curl not started");
      return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch_cap));
}
BENCHMARK(BM_CurlSendsTheSameBody)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 files in 100 folders, every one already sent: an upload step finds nothing.
struct SentWorld {
  SyncWorld world;
  SentWorld() {
    std::vector<selvanite::rooms::HistoryFile> files;
    for (int d = 0; d < 100; ++d) {
      const auto folder = world.folder / ("table " + std::to_string(d));
      fs::create_directories(folder);
      for (int f = 0; f < 1000; ++f) std::ofstream(folder / ("HH2024 " + std::to_string(f) + ".txt")) << "Hand\n";
    }
    selvanite::rooms::walk_history_files(world.folder, "HH", 0, files);
    auto shared = lock_shared(world.app);
    for (const auto& file : files) shared->sent[sent_key(file.path)] = {file.size, file.mtime};
  }
};
SentWorld& sent_world() {
  static SentWorld world;
  return world;
}

void BM_UploadStepFindingNothingIn100kFiles(benchmark::State& state) {
  SentWorld& sent = sent_world();
  for (auto _ : state) {
    lock_shared(sent.world.app)->sync_now = true;
    upload_step(sent.world.app, sent.world.clocks());
  }
  if (!sent.world.service.requests().empty()) state.SkipWithError("something was sent");
}
BENCHMARK(BM_UploadStepFindingNothingIn100kFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WalkOf100kFiles(benchmark::State& state) {
  SentWorld& sent = sent_world();
  for (auto _ : state) {
    std::vector<selvanite::rooms::HistoryFile> files;
    selvanite::rooms::walk_history_files(sent.world.folder, "HH", 0, files);
    benchmark::DoNotOptimize(files);
  }
}
BENCHMARK(BM_WalkOf100kFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The growth of the peak resident size while `work` runs, in MiB.
template <class Work>
double peak_growth_mib(Work work) {
  const auto field = [](const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with(name)) return std::stod(line.substr(std::string(name).size()));
    }
    return 0.0;
  };
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const double before = field("VmRSS:");
  work();
  return (field("VmHWM:") - before) / 1024.0;
}

void BM_PeakMemoryOfA2GBUpload(benchmark::State& state) {
  SyncWorld world;
  world.service.keep_bodies(false);
  world.sparse_file("huge.txt", 2ULL << 30, 1700000000);
  double growth = 0;
  for (auto _ : state) {
    {
      auto shared = lock_shared(world.app);
      shared->sent.clear();
      shared->sync_now = true;
    }
    growth = peak_growth_mib([&] { upload_step(world.app, world.clocks()); });
  }
  if (world.service.requests().empty() || world.service.requests().front().body_size < (2ULL << 30)) {
    state.SkipWithError("the file did not go up whole");
  }
  state.counters["peak_growth_MiB"] = growth;
}
BENCHMARK(BM_PeakMemoryOfA2GBUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PeakMemoryOfA4GBTail(benchmark::State& state) {
  const fs::path& big = tail_files().sparse;  // made before the measure
  double growth = 0;
  for (auto _ : state) growth = peak_growth_mib([&] { benchmark::DoNotOptimize(read_history_tail(big, tail_bytes)); });
  state.counters["peak_growth_MiB"] = growth;
}
BENCHMARK(BM_PeakMemoryOfA4GBTail)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
