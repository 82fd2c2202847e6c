#include "main/setup.h"

#include <algorithm>
#include <span>

#include "base/log.h"
#include "hotkeys/bindings.h"
#include "hud/hud_state.h"
#include "main/worker_threads.h"
#include "shell/plugins.h"
#include "sync/shared.h"
#include "tiles/tiles_state.h"
#include "updates/main_close.h"
#include "updates/updates_paths.h"

namespace selvanite::app {
namespace {

// Registers the configured schemes for this user; the first failure ends the step, unreported.
void register_deep_link_schemes(const shell::AppHandle& app) {
  auto* deep_link = app.plugin<shell::DeepLink>();
  if (!deep_link) return;
  for (const auto& scheme : deep_link->schemes()) {
    if (!deep_link->register_scheme(scheme)) return;
  }
}

void register_managed_states(const shell::AppHandle& app, const std::filesystem::path& state_path) {
  app.manage(sync::shared_at_start(state_path));
  app.manage(hud::HudState{});
  app.manage(tiles::TilesState{});
}

// The entry is written again at every start, so one the user removed comes back.
void enable_start_at_logon(const shell::AppHandle& app) {
  auto* autostart = app.plugin<shell::Autostart>();
  if (!autostart) {
    log_error("start-up launch not set", "no start-at-logon service");
    return;
  }
  if (auto enabled = autostart->enable(); !enabled) log_error("start-up launch not set", enabled.error());
}

void start_or_end(const shell::AppHandle& app, std::span<const WorkerThread> rows) {
  if (auto started = start_worker_threads(app, rows); !started) end_for_unspawned_thread(started.error());
}

}  // namespace

bool asks_minimized(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--minimized") != args.end();
}

shell::Result<void> setup(const shell::AppHandle& app) {
  register_deep_link_schemes(app);

  const auto data_dir = app.app_data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  register_managed_states(app, *data_dir / "state.json");

  enable_start_at_logon(app);

  if (asks_minimized(app.args())) {
    if (auto main = app.get_window("main")) (void)main->minimize();
  }

  const auto log_dir = app.app_log_dir();
  if (!log_dir) return std::unexpected(log_dir.error());
  std::error_code ignored;
  std::filesystem::create_directories(*log_dir, ignored);

  (void)updates::updates_paths().set({*log_dir / "updates.log", "tavelrune-update"});

  const std::span<const WorkerThread> threads = worker_threads();
  if (update_thread_wanted()) start_or_end(app, threads.first(1));

  // The default bindings until the main page hands over the player's own; before the pop thread
  // starts the input guard, which needs the handle that the first pass keeps.
  hotkeys::register_hotkeys(app, {});

  // A quit signal (a logout, a shutdown) closes the main window as the player's close does.
  if (auto main = app.get_window("main")) {
    (void)main->on_event(updates::main_close_handler(app));
    (void)main->close_on_quit_signal();
  }

  start_or_end(app, threads.subspan(1));
  return {};
}

}  // namespace selvanite::app
