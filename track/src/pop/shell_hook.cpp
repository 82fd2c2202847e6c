#include "pop/shell_hook.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "base/log.h"
#include "rooms/recognition.h"
#include "tiles/loop_doorbell.h"
#include "tiles/thread_desktop.h"

namespace selvanite::pop {
namespace {

// The thread sleeps until a flash or a change of the pop switch; at most this long, in case a
// change went unheard.
constexpr std::chrono::seconds longest_nap{5};

bool pop_enabled() { return tiles::lock_pop_state()->enabled; }

}  // namespace

void on_flash(desktop::Desktop& desktop, desktop::WindowId window, tiles::Instant now) {
  if (!pop_enabled()) return;
  if (!rooms::room_of_window(desktop, window)) return;
  {
    auto pop = tiles::lock_pop_state();
    if (!pop->enabled) return;
    if (std::ranges::any_of(pop->queue, [&](const tiles::WaitingTable& entry) { return entry.hwnd == window; })) {
      return;
    }
    log_line("pop: table " + hex(window) + " waits on the player (" + std::to_string(pop->queue.size()) +
             " before it)");
    pop->queue.push_back({now, std::nullopt, window});
  }
  // The pop thread may be asleep with nothing to raise.
  tiles::ring_loops();
}

void shell_hook_thread() {
  auto made = tiles::thread_desktop();
  if (!made) {
    log_line("pop: no shell-hook window");
    return;
  }
  desktop::Desktop& desktop = **made;
  const auto doorbell = tiles::loop_doorbell();
  bool watching = false;
  for (;;) {
    try {
      const bool enabled = pop_enabled();
      if (enabled != watching) {
        if (auto watched = desktop.watch(enabled ? desktop::Watch::flashes : desktop::Watch::none); !watched) {
          log_line("pop: shell hook refused");
          return;
        }
        watching = enabled;
      }
      // Until a flash, or the doorbell rings for the pop switch.
      doorbell->nap(&desktop, longest_nap);
      const auto events = desktop.take_events();
      for (const auto& event : events) {
        if (event.kind == desktop::EventKind::flash) on_flash(desktop, event.window, tiles::Clock::now());
      }
    } catch (const std::exception& error) {
      log_error("pop: a flash was not handled", error.what());
    } catch (...) {
      log_error("pop: a flash was not handled", "unknown failure");
    }
  }
}

}  // namespace selvanite::pop
