// Timing figures of the update path with a 256 MiB installer, each beside the standard tool it is
// measured against in the same run: the signature check against `minisign -V`, the download from
// loopback against `curl -o /dev/null` (with the download's peak memory over the installer's
// size), and closing the main window until the installer runs against a `cp` of the file into
// the same folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "../support/environment.h"
#include "closing_main_window.h"
#include "net/fetch.h"
#include "shell/testing/fake_app.h"
#include "support/leftovers.h"
#include "tools/fake_web_service.h"
#include "tools/release_signing.h"
#include "updates/minisign.h"
#include "updates/pending_installer.h"
#include "updates/update_client.h"

namespace {

using namespace selvanite::updates;
using selvanite::testing::run_quietly;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t installer_size = std::size_t{256} << 20;

// One installer for every benchmark: a script that says it runs, then 256 MiB of noise that sh
// never reads, as the self-extracting installer's payload.
struct Fixture {
  selv_test::TempFolder folder{"selv-update-bench-"};
  fs::path file = folder.path() / "tavelrune-0.2.0.run";
  fs::path marker = folder.path() / "running";
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<selvanite::testing::SigningKey> key;
  std::string signature;

  Fixture() {
    const std::string head = "#!/bin/sh\n: > \"$SELV_BENCH_MARKER\"\nexit 0\n";
    bytes.assign(head.begin(), head.end());
    bytes.resize(installer_size);
    std::mt19937_64 noise(7);
    for (std::size_t i = head.size(); i + 8 <= bytes.size(); i += 8) {
      const std::uint64_t v = noise();
      std::memcpy(bytes.data() + i, &v, 8);
    }
    selvanite::testing::write_bytes(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    key = std::make_unique<selvanite::testing::SigningKey>(folder.path(), "release");
    signature = key->sign_file(file);
    selv_test::set_env("SELV_BENCH_MARKER", marker.c_str());
  }
};

Fixture& fixture() {
  static Fixture* instance = new Fixture();
  return *instance;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// As the release check does it: the installer held in memory, the signature as the manifest's base64.
void VerifyOurs(benchmark::State& state) {
  const Fixture& f = fixture();
  const MinisignKey key = *parse_public_key_file(f.key->public_key_file());
  const selvanite::MemoryFile held = *selvanite::MemoryFile::from(f.bytes);
  const std::string signature = selvanite::testing::base64(f.signature);
  for (auto _ : state) {
    const auto verified = verify_signature(held, signature, key);
    if (!verified) state.SkipWithError(verified.error().text.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * installer_size));
}
BENCHMARK(VerifyOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

void VerifyMinisign(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    if (run_quietly({"minisign", "-V", "-q", "-p", f.key->public_path().string(), "-m", f.file.string()}) != 0) {
      state.SkipWithError("minisign refused the signature");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * installer_size));
}
BENCHMARK(VerifyMinisign)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

selvanite::testing::FakeWebService& release_server() {
  static auto* server = [] {
    auto* s = new selvanite::testing::FakeWebService();
    selvanite::testing::ScriptedAnswer file;
    file.body_file = fixture().file.string();
    file.content_type = "application/octet-stream";
    s->route("/installer.run", {file});
    return s;
  }();
  return *server;
}

// The peak resident memory since the last reset, in bytes.
std::size_t peak_resident() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}
std::size_t resident() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Our download, beside `curl -o /dev/null` of the same file in the same round so that both meet
// the same load; the speed ratio and the peak memory over the installer's size as counters.
void DownloadBesideCurl(benchmark::State& state) {
  const std::string url = release_server().base_url() + "/installer.run";
  const UpdateLimits limits;
  double worst_ratio = 0;
  double ours_total = 0;
  double curl_total = 0;
  for (auto _ : state) {
    reset_peak();
    const std::size_t before = resident();
    auto start = Clock::now();
    auto fetched = selvanite::net::fetch({url, "application/octet-stream", "bench", limits.installer});
    const double ours = seconds_since(start);
    const std::size_t peak = peak_resident();
    if (!fetched || fetched->body.size() != installer_size) {
      state.SkipWithError("the download failed");
      break;
    }
    // The installer lives in an in-memory file, outside the resident set: its size counts whole.
    const std::size_t held = fetched->body.size();
    // Into the slot and out again: moved, never copied.
    (void)store_pending({"0.2.0", "", std::move(fetched->body)});
    (void)take_pending();
    worst_ratio =
        std::max(worst_ratio, static_cast<double>(peak - before + held) / static_cast<double>(installer_size));

    start = Clock::now();
    if (run_quietly({"curl", "-sf", "-o", "/dev/null", url}) != 0) state.SkipWithError("curl failed");
    const double curl = seconds_since(start);
    state.SetIterationTime(ours);
    ours_total += ours;
    curl_total += curl;
  }
  state.counters["peak_over_installer"] = worst_ratio;
  state.counters["curl_ms"] = benchmark::Counter(curl_total * 1000, benchmark::Counter::kAvgIterations);
  state.counters["speed_over_curl"] = curl_total / ours_total;
}
BENCHMARK(DownloadBesideCurl)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);

// From the close request until the installer runs (its first line has been carried out), beside a
// `cp` of the same file into the same folder in the same round, so that both meet the same load.
void CloseUntilInstallerRunsBesideCp(benchmark::State& state) {
  Fixture& f = fixture();
  const fs::path temp = f.folder.path() / "tmp";
  fs::create_directories(temp);
  selv_test::set_env("TMPDIR", temp.c_str());
  const fs::path copy = temp / "copy.run";
  double close_total = 0;
  double cp_total = 0;
  for (auto _ : state) {
    auto core = std::make_shared<shell::testing::FakeApp>();
    (void)add_closing_main_window(core);
    const shell::AppHandle app(core);
    (void)store_pending({"0.2.0", "", *selvanite::MemoryFile::from(f.bytes)});  // the setup's copy, not timed
    // Last round's files go after that copy, so that both measures find the memory of a removed
    // file to write into.
    fs::remove(f.marker);
    for (const auto& entry : fs::directory_iterator(temp)) fs::remove_all(entry.path());
    ::sync();

    auto start = Clock::now();
    core->fire("main", shell::WindowEventKind::CloseRequested);
    while (!fs::exists(f.marker)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double close_seconds = seconds_since(start);

    fs::remove(copy);
    ::sync();
    start = Clock::now();
    if (run_quietly({"cp", f.file.string(), copy.string()}) != 0) state.SkipWithError("cp failed");
    const double cp_seconds = seconds_since(start);

    state.SetIterationTime(close_seconds);
    close_total += close_seconds;
    cp_total += cp_seconds;
  }
  state.counters["cp_ms"] = benchmark::Counter(cp_total * 1000, benchmark::Counter::kAvgIterations);
  state.counters["close_over_cp"] = close_total / cp_total;
  selv_test::unset_env("TMPDIR");
}
// One close per round, as in a run of the program (a closing program keeps the installer's
// memory until it ends, so each round holds on to its 256 MiB).
BENCHMARK(CloseUntilInstallerRunsBesideCp)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
