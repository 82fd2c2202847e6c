// Timing figures of the sync state, the status and the page proxy.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "../support/environment.h"
#include "shell/testing/fake_app.h"
#include "sync/marks_file.h"
#include "sync/marks_step.h"
#include "sync/proxy.h"
#include "sync/shared.h"
#include "sync/state_file.h"
#include "sync/state_writer.h"
#include "sync/sync_status.h"
#include "temp_dir.h"
#include "tools/fake_web_service.h"

extern char** environ;

namespace {

using namespace selvanite::sync;
namespace fs = std::filesystem;

constexpr int sent_entries = 100'000;

SentFiles many_sent_files(int count = sent_entries) {
  SentFiles sent;
  sent.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    sent
        ["/home/player/.wine/drive_c/users/player/AppData/Local/PokerStars.FR/HandHistory/Player/"
         "HH20240101 Table " +
         std::to_string(i) + " - 0.01-0.02 - EUR No Limit Hold'em.txt"] = {
            static_cast<std::uint64_t>(i) * 1021, 1700000000ULL + static_cast<std::uint64_t>(i)};
  }
  return sent;
}

// "state.json" with 100,000 sent entries (about 15 MB): written whole, flushed and renamed.
void BM_SaveState(benchmark::State& state) {
  selvanite::testing::TempDir dir;
  Shared shared;
  shared.state_path = dir.path() / "state.json";
  shared.custom = {"/home/player/hh", "D:\\HH"};
  shared.sent = many_sent_files();
  for (auto _ : state) save_state(shared);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(shared.state_path)));
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMillisecond);

// add_folder as the main thread runs it (the folder edit, the save, the status) with a state of
// 51 MB: the save only takes a snapshot, the writer thread builds and writes the file meanwhile.
void BM_AddFolderWithBigState(benchmark::State& state) {
  selvanite::testing::TempDir dir;
  selvanite::testing::EmptyWindowsRoots roots;
  auto core = std::make_shared<shell::testing::FakeApp>();
  const shell::AppHandle app(core);
  {
    Shared shared;
    shared.state_path = dir.path() / "state.json";
    shared.sent = many_sent_files(300'000);
    shared.writer = *StateWriter::start();
    app.manage(std::move(shared));
  }
  const auto writer = lock_shared(app)->writer;
  int round = 0;
  for (auto _ : state) {
    set_custom_folder(app, "/home/player/hh/" + std::to_string(round++ % 4), true);
    const std::string json = sync_status_json(sync_status(app));
    benchmark::DoNotOptimize(json);
    state.PauseTiming();
    writer->flush();  // each round meets a writer at work only through its own save
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(fs::file_size(dir.path() / "state.json")) / 1e6;
}
BENCHMARK(BM_AddFolderWithBigState)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

// One figure of /proc/self/io: "wchar" (bytes handed to write calls: the saves' files; the posts go
// out by send and do not count) or "write_bytes" (bytes the process sent towards the disk).
std::uint64_t io_figure(const std::string& name) {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == name + ":") return value;
  }
  return 0;
}

// Draining 30,000 queued hand marks (a "marks.json" of about 2.5 MB) against a service that takes
// each one: the bytes written per delivered mark, beside the file's size. Every save writes the
// whole file, so saving after each mark would write some half of the file per mark.
void BM_DrainMarks(benchmark::State& state) {
  constexpr int queued = 30'000;
  constexpr double marked_at = 1700000000.25;
  selvanite::testing::FakeWebService service;
  service.keep_bodies(false);
  selv_test::set_env("SELVANITE_API", service.base_url().c_str());
  selvanite::testing::EmptyWindowsRoots roots;
  selvanite::testing::TempDir dir;
  const fs::path folder = dir.path() / "HH";
  fs::create_directories(folder);
  const fs::path table = folder / "table.txt";
  selvanite::testing::write_file(table, "Winamax Poker - CashGame - HandId: #1\n");
  fs::last_write_time(table, fs::file_time_type::clock::now());  // written after every mark
  auto core = std::make_shared<shell::testing::FakeApp>();
  const shell::AppHandle app(core);
  {
    Shared shared;
    shared.custom = {folder.string()};
    shared.state_path = dir.path() / "data" / "state.json";
    shared.marks_path = dir.path() / "data" / "marks.json";
    shared.token = "token";
    shared.writer = *StateWriter::start();
    app.manage(std::move(shared));
  }
  const auto writer = lock_shared(app)->writer;
  std::uintmax_t file_bytes = 0;
  std::uint64_t written = 0;
  std::uint64_t to_disk = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto shared = lock_shared(app);
      shared->marks.clear();
      for (int i = 0; i < queued; ++i) {
        shared->marks.push_back(new_mark(
            "NL Hold'em 0.05/0.10 - Table \"Aurora " + std::to_string(i % 97) + "\" - Winamax", marked_at + 0.001 * i));
      }
      save_marks(*shared);
    }
    writer->flush();
    file_bytes = fs::file_size(dir.path() / "data" / "marks.json");
    const std::uint64_t written_before = io_figure("wchar");
    const std::uint64_t to_disk_before = io_figure("write_bytes");
    state.ResumeTiming();
    marks_step(app, marked_at + 0.001 * queued + 3);
    writer->flush();
    state.PauseTiming();
    written += io_figure("wchar") - written_before;
    to_disk += io_figure("write_bytes") - to_disk_before;
    if (!lock_shared(app)->marks.empty()) state.SkipWithError("marks left undelivered");
    state.ResumeTiming();
  }
  const auto per_mark = [&](std::uint64_t bytes) {
    return static_cast<double>(bytes) / static_cast<double>(state.iterations() * queued);
  };
  state.counters["file_bytes"] = static_cast<double>(file_bytes);
  state.counters["written_per_mark"] = per_mark(written);
  state.counters["to_disk_per_mark"] = per_mark(to_disk);
  state.counters["marks_per_s"] =
      benchmark::Counter(static_cast<double>(queued), benchmark::Counter::kIsIterationInvariantRate);
  selv_test::unset_env("SELVANITE_API");
}
BENCHMARK(BM_DrainMarks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The strict reading of the same file at start-up.
void BM_ReadState(benchmark::State& state) {
  const std::string text = saved_json({"/home/player/hh"}, many_sent_files());
  for (auto _ : state) {
    auto saved = parse_saved(text);
    if (!saved || saved->sent.size() != sent_entries) state.SkipWithError("not read");
    benchmark::DoNotOptimize(saved);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadState)->Unit(benchmark::kMillisecond);

// The same from the file, as setup reads it.
void BM_ReadStateFile(benchmark::State& state) {
  selvanite::testing::TempDir dir;
  const auto path = dir.path() / "state.json";
  selvanite::testing::write_file(path, saved_json({"/home/player/hh"}, many_sent_files()));
  for (auto _ : state) {
    auto read = read_state_file(path);
    if (read.unreadable || read.saved.sent.size() != sent_entries) state.SkipWithError("not read");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_ReadStateFile)->Unit(benchmark::kMillisecond);

// The status command with every room's folders present and 100,000 hand-history files beneath
// them: it lists folders only, so the files must not cost anything.
void BM_Status(benchmark::State& state) {
  selvanite::testing::EmptyWindowsRoots roots;
  std::vector<fs::path> folders;
  for (int account = 0; account < 4; ++account) {
    const std::string name = "player" + std::to_string(account);
    folders.push_back(roots.root("APPDATA") / "winamax/documents/accounts" / name / "history");
    folders.push_back(roots.root("USERPROFILE") / "Documents/Winamax Poker/accounts" / name / "history");
    folders.push_back(roots.root("LOCALAPPDATA") / "PokerStars.FR/HandHistory" / name);
    folders.push_back(roots.root("LOCALAPPDATA") / "PokerStars.EU/HandHistory" / name);
    folders.push_back(roots.root("LOCALAPPDATA") / "Betclic Poker/data" / name / "History/Data/Tables");
    folders.push_back(roots.root("LOCALAPPDATA") / "Unibet/data" / name / "History/Data/Tables");
    folders.push_back(roots.root("wine") / "drive_c/ACR Poker/handHistory" / name);
  }
  const int per_folder = 100'000 / static_cast<int>(folders.size()) + 1;
  for (const auto& folder : folders) {
    fs::create_directories(folder / "2024");
    for (int i = 0; i < per_folder; ++i) {
      selvanite::testing::write_file(folder / "2024" / ("HH" + std::to_string(i) + ".txt"), "x");
    }
  }
  auto core = std::make_shared<shell::testing::FakeApp>();
  const shell::AppHandle app(core);
  Shared shared;
  shared.custom = {(roots.root("APPDATA") / "custom one").string(), "/nowhere/else"};
  app.manage(std::move(shared));
  std::size_t listed = 0;
  for (auto _ : state) {
    const auto status = sync_status(app);
    const std::string json = sync_status_json(status);
    benchmark::DoNotOptimize(json);
    listed = status.folders.size();
  }
  state.counters["folders"] = static_cast<double>(listed);
}
BENCHMARK(BM_Status)->Unit(benchmark::kMillisecond);

// The status with N custom folders of the player (none on disk): the folders are listed once each
// whatever their number, so 20,000 cost about ten times 2,000.
void BM_StatusCustomFolders(benchmark::State& state) {
  selvanite::testing::EmptyWindowsRoots roots;
  auto core = std::make_shared<shell::testing::FakeApp>();
  const shell::AppHandle app(core);
  Shared shared;
  for (int i = 0; i < state.range(0); ++i) {
    shared.custom.push_back("/home/player/hand histories/room " + std::to_string(i % 50) + "/table " +
                            std::to_string(i));
  }
  app.manage(std::move(shared));
  for (auto _ : state) {
    const std::string json = sync_status_json(sync_status(app));
    benchmark::DoNotOptimize(json);
  }
}
BENCHMARK(BM_StatusCustomFolders)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// A fresh proxied request while 1,000 others wait on a web service that does not answer them.
void BM_ProxyRequestWhileThousandStuck(benchmark::State& state) {
  selvanite::testing::FakeWebService service;
  selv_test::set_env("SELVANITE_API", service.base_url().c_str());
  auto core = std::make_shared<shell::testing::FakeApp>();
  const shell::AppHandle app(core);
  app.manage(Shared{});
  service.hold("/api/feedback");
  for (int i = 0; i < 1000; ++i) {
    start_proxy_request(app, ApiRequest{"GET", "/api/feedback?n=" + std::to_string(i), {}, "token"}, {},
                        [](ProxyOutcome) {});
  }
  if (service.wait_held(1000) != 1000) state.SkipWithError("the stuck requests did not all arrive");
  const ApiRequest request{"GET", "/api/stats/games?variant=nlh", {}, "token"};
  for (auto _ : state) {
    auto reply = proxy_request(app, request);
    if (!reply) state.SkipWithError(reply.error().text.c_str());
  }
  service.release();
  selv_test::unset_env("SELVANITE_API");
}
BENCHMARK(BM_ProxyRequestWhileThousandStuck)->Unit(benchmark::kMillisecond)->UseRealTime();

// One proxied request against the local stand-in of the web service...
void BM_ProxyRequest(benchmark::State& state) {
  selvanite::testing::FakeWebService service;
  selv_test::set_env("SELVANITE_API", service.base_url().c_str());
  auto core = std::make_shared<shell::testing::FakeApp>();
  const shell::AppHandle app(core);
  app.manage(Shared{});
  const ApiRequest request{"GET", "/api/stats/games?variant=nlh", {}, "token"};
  for (auto _ : state) {
    auto reply = proxy_request(app, request);
    if (!reply) state.SkipWithError(reply.error().text.c_str());
    benchmark::DoNotOptimize(reply);
  }
  selv_test::unset_env("SELVANITE_API");
}
BENCHMARK(BM_ProxyRequest)->Unit(benchmark::kMillisecond);

// ...and the same request made by the curl command line, for comparison.
void BM_CurlCommandLine(benchmark::State& state) {
  if (::access("/usr/bin/curl", X_OK) != 0) {
    state.SkipWithError("no curl command line");
    return;
  }
  selvanite::testing::FakeWebService service;
  const std::string url = service.base_url() + "/api/stats/games?variant=nlh";
  char curl[] = "curl";
  char quiet[] = "-s";
  char out[] = "-o";
  char null_file[] = "/dev/null";
  char header[] = "-H";
  char auth[] = "Authorization: Bearer token";
  std::string url_arg = url;
  char* argv[] = {curl, quiet, out, null_file, header, auth, url_arg.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/usr/bin/curl", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("curl not started");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
