#pragma once
// The sync loop's world for one test: a loopback web service as the API base, a custom
// hand-history folder (the Windows roots empty), the managed states and clocks that the test
// moves by hand.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "../support/environment.h"
#include "hud/hud_state.h"
#include "shell/context.h"
#include "shell/testing/fake_app.h"
#include "sync/clocks.h"
#include "sync/shared.h"
#include "temp_dir.h"
#include "tools/fake_web_service.h"

namespace selvanite::testing {

class SyncWorld {
 public:
  SyncWorld() : core(std::make_shared<shell::testing::FakeApp>(product())), app(core) {
    selv_test::set_env("SELVANITE_API", service.base_url().c_str());
    folder = dir.path() / "HH";
    std::filesystem::create_directories(folder);
    sync::Shared shared;
    shared.custom = {folder.string()};
    shared.state_path = dir.path() / "data" / "state.json";
    shared.marks_path = dir.path() / "data" / "marks.json";
    shared.token = "tok";
    app.manage(std::move(shared));
    app.manage(hud::HudState{});
  }
  ~SyncWorld() { selv_test::unset_env("SELVANITE_API"); }
  SyncWorld(const SyncWorld&) = delete;
  SyncWorld& operator=(const SyncWorld&) = delete;

  // A hand-history file below the custom folder, written at the UNIX second mtime.
  std::filesystem::path file(const std::string& relative, std::string_view bytes, std::int64_t mtime) {
    const auto path = folder / relative;
    std::filesystem::create_directories(path.parent_path());
    write_file(path, bytes);
    set_mtime(path, mtime);
    return path;
  }
  // A file of that size that is all one hole: large files without writing them.
  std::filesystem::path sparse_file(const std::string& relative, std::uint64_t size, std::int64_t mtime) {
    const auto path = folder / relative;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      (void)::ftruncate(fd, static_cast<off_t>(size));
      ::close(fd);
    }
    set_mtime(path, mtime);
    return path;
  }
  static void set_mtime(const std::filesystem::path& path, std::int64_t mtime) {
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    (void)::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }

  [[nodiscard]] sync::SyncClocks clocks() {
    return {[this] { return wall; }, [this] { return monotonic; }};
  }
  void advance(std::chrono::duration<double> by) {
    wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
    monotonic += std::chrono::duration_cast<std::chrono::steady_clock::duration>(by);
  }
  [[nodiscard]] double now() const { return sync::unix_seconds(wall); }

  EmptyWindowsRoots roots;
  FakeWebService service;
  TempDir dir;
  std::filesystem::path folder;
  std::chrono::system_clock::time_point wall =
      std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)) + std::chrono::milliseconds(250);
  std::chrono::steady_clock::time_point monotonic = std::chrono::steady_clock::time_point(std::chrono::hours(1));
  std::shared_ptr<shell::testing::FakeApp> core;
  shell::AppHandle app;

 private:
  static shell::Context product() {
    shell::Context context;
    context.product_name = "Tavelrune";
    return context;
  }
};

}  // namespace selvanite::testing
