#include "main/worker_threads.h"

#include <pthread.h>

#include <cstdlib>
#include <exception>

#include "base/log.h"
#include "hud/refresh.h"
#include "hud/tracking.h"
#include "pop/pop_loop.h"
#include "shell/thread.h"
#include "sync/sync_loop.h"
#include "tiles/hover_focus.h"
#include "tiles/snap_on_drop.h"
#include "tiles/tiles_loop.h"
#include "updates/release_check.h"

namespace selvanite::app {
namespace {

// Each row's loop is wired here by the issue that brings it.
constexpr std::array<WorkerThread, 8> table = {{
    {"update", updates::updates_loop},
    {"sync", sync::sync_thread},
    {"HUD refresh", hud::hud_refresh_thread},
    {"HUD tracking", hud::hud_track_thread},
    {"tiles", tiles::tiles_loop},
    {"move hook", tiles::move_hook_thread},
    {"hover", tiles::hover_loop},
    {"pop", pop::pop_loop},
}};

void run_guarded(std::string_view name, ThreadBody body, const shell::AppHandle& app) {
  // Named, so that the system's thread lists say which loop costs what.
  (void)::pthread_setname_np(::pthread_self(), std::string(name.substr(0, 15)).c_str());
  try {
    body(app);
  } catch (const std::exception& error) {
    log_error("the " + std::string(name) + " thread stopped", error.what());
  } catch (...) {
    log_error("the " + std::string(name) + " thread stopped", "unknown failure");
  }
}

}  // namespace

const std::array<WorkerThread, 8>& worker_threads() { return table; }

bool update_thread_wanted() { return std::getenv("SELV_UPDATE_DISABLE") == nullptr; }

Result<void> start_worker_threads(const shell::AppHandle& app, std::span<const WorkerThread> rows, const Spawn& spawn) {
  for (const WorkerThread& worker : rows) {
    if (!worker.body) continue;
    auto started = spawn([name = worker.name, body = worker.body, app] { run_guarded(name, body, app); });
    if (!started) return started;
  }
  return {};
}

Result<void> start_worker_threads(const shell::AppHandle& app, std::span<const WorkerThread> rows) {
  return start_worker_threads(app, rows,
                              [](std::function<void()> body) { return shell::spawn_detached(std::move(body)); });
}

void end_for_unspawned_thread(const Error& error) {
  write_stderr_line("failed to spawn thread: " + error.text);
  std::_Exit(101);
}

}  // namespace selvanite::app
