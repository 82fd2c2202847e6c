#include "tiles/hover_focus.h"

#include <unistd.h>

#include <exception>
#include <thread>

#include "base/log.h"
#include "rooms/recognition.h"
#include "tiles/loop_doorbell.h"
#include "tiles/thread_desktop.h"
#include "tiles/tiles_state.h"
#include "tiles/window_moves.h"

namespace selvanite::tiles {
namespace {

using desktop::WindowId;

bool hover_on(const shell::AppHandle& app) { return lock_tiles(app)->grid.hover; }

// At rest the loop sleeps until a change; it looks at the cursor at least this often, in case a
// move went unreported.
constexpr std::chrono::seconds longest_rest{1};
// With hover off it sleeps until the doorbell rings; at most this long, in case a ring went unheard.
constexpr std::chrono::seconds longest_nap{5};

}  // namespace

WindowId window_under_cursor(desktop::Desktop& desktop) {
  const auto pointer = desktop.pointer();
  if (!pointer) return desktop::no_window;
  const WindowId window = desktop.window_at(pointer->at);
  if (window == desktop::no_window) return window;
  const auto facts = desktop.facts_of(std::span(&window, 1), desktop::Facts::owner | desktop::Facts::process);
  if (!facts.empty() && facts[0] && facts[0]->process == ::getpid() && facts[0]->owner != desktop::no_window) {
    return facts[0]->owner;
  }
  return window;
}

void hover_tick(const shell::AppHandle& app, desktop::Desktop& desktop, HoverLoop& loop, Instant now) {
  if (!hover_on(app)) {
    loop = {};
    return;
  }
  const WindowId under = window_under_cursor(desktop);
  if (under != loop.previous || under == loop.handled) {
    loop.previous = under;
    return;
  }
  loop.handled = under;
  if (!rooms::room_of_window(desktop, under)) return;
  // Not in the middle of a click or a drag.
  if (const auto pointer = desktop.pointer(); pointer && (pointer->left || pointer->right)) return;
  focus_table(desktop, under, now);
}

bool hover_at_rest(const HoverLoop& loop) { return loop.previous == loop.handled; }

void hover_loop(const shell::AppHandle& app) {
  HoverLoop loop;
  const auto doorbell = loop_doorbell();
  desktop::Desktop* watched = nullptr;
  bool reported = false;
  // Ticks come a period apart; a tick after a rest comes at once, so that the window under a
  // cursor that moved and stopped is focused one period later.
  auto next_tick = Clock::now();
  for (;;) {
    std::this_thread::sleep_until(next_tick);
    next_tick = Clock::now() + hover_period;
    try {
      // No window-system connection is made while hover has never been on.
      if (!hover_on(app)) {
        loop = {};
        if (watched != nullptr) {
          // Nobody reads the pointer's moves while hover is off.
          if (auto desktop = thread_desktop(); desktop && *desktop == watched)
            (void)watched->watch(desktop::Watch::none);
          watched = nullptr;
        }
        doorbell->nap(nullptr, longest_nap);
        continue;
      }
      auto desktop = thread_desktop();
      if (!desktop) {
        if (!reported) log_error("hover: no desktop", desktop.error());
        reported = true;
        continue;
      }
      reported = false;
      desktop::Desktop& d = **desktop;
      if (watched != &d) {
        watched = d.watch(desktop::Watch::motion | desktop::Watch::crossing | desktop::Watch::structure) ? &d : nullptr;
      }
      (void)d.take_events();
      hover_tick(app, d, loop, Clock::now());
      if (watched == &d && hover_at_rest(loop)) {
        // A nap that runs out with the cursor where it rested changes nothing: no tick for it.
        const auto rested = d.pointer();
        while (!doorbell->nap(&d, longest_rest)) {
          const auto now_at = d.pointer();
          if (!rested || !now_at || now_at->at != rested->at) break;
        }
      }
    } catch (const std::exception& error) {
      log_error("hover: a tick failed", error.what());
    } catch (...) {
      log_error("hover: a tick failed", "unknown failure");
    }
  }
}

}  // namespace selvanite::tiles
