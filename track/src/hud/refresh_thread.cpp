#include <exception>

#include "base/log.h"
#include "hud/refresh.h"
#include "hud/size_wait.h"
#include "sync/history_tail.h"
#include "tiles/thread_desktop.h"

namespace selvanite::hud {

void hud_refresh_thread(const shell::AppHandle& app) {
  HudRefresh refresh([](const std::string& path, std::size_t bytes) { return sync::read_history_tail(path, bytes); });
  ResizeWait wait;
  bool reported = false;
  bool passed = true;  // the last pass ran to its end
  for (;;) {
    try {
      // An answer that comes ends the wait: the next pass stores it and hands it to the overlays.
      // After a pass that did not run, the answer waiting would end every wait at once: the full
      // wait comes first.
      const int answer = passed ? refresh.answer_fd().value_or(-1) : -1;
      passed = false;
      (void)wait.wait(refresh.recent(), refresh_wait_step, refresh_wait_steps, answer);
      // The thread's own connection: matching and owners never use the toolkit's.
      auto desktop = tiles::thread_desktop();
      if (!desktop) {
        if (!reported) log_error("HUD refresh: no desktop", desktop.error());
        reported = true;
        continue;
      }
      reported = false;
      refresh.pass(app, **desktop);
      passed = true;
    } catch (const std::exception& error) {
      log_error("HUD refresh: a pass failed", error.what());
    } catch (...) {
      log_error("HUD refresh: a pass failed", "unknown failure");
    }
  }
}

}  // namespace selvanite::hud
