#include "pop/pop_loop.h"

#include <pthread.h>

#include <exception>
#include <thread>

#include "base/log.h"
#include "pop/guard_thread.h"
#include "pop/raise_step.h"
#include "pop/shell_hook.h"
#include "rooms/recognition.h"
#include "shell/thread.h"
#include "tiles/loop_doorbell.h"
#include "tiles/thread_desktop.h"

namespace selvanite::pop {
namespace {

// While quiet the loop sleeps until a change; at most this long, in case one went unheard.
constexpr std::chrono::seconds longest_quiet{5};

// Whether the stamp is set and younger than the span (an elapsed time is never negative).
bool within(const std::optional<tiles::Instant>& stamp, tiles::Instant now, tiles::Clock::duration span) {
  if (!stamp) return false;
  return std::max(now - *stamp, tiles::Clock::duration::zero()) < span;
}

bool start_thread(std::string_view name, std::function<void()> body) {
  auto started = shell::spawn_detached([name = std::string(name), body = std::move(body)] {
    // Named, so that the system's thread lists say which loop costs what.
    (void)::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
    body();
  });
  if (!started) log_error("pop: the " + std::string(name) + " thread did not start", started.error());
  return started.has_value();
}

}  // namespace

void pop_tick(desktop::Desktop& desktop, PopLoop& loop, tiles::Instant now) {
  const auto pointer = desktop.pointer();
  loop.button_held = pointer && (pointer->left || pointer->right);
  if (loop.button_held) *tiles::lock_last_input() = now;
  const desktop::WindowId front = desktop.foreground();
  if (front != loop.previous_foreground) {
    const bool input = within(*tiles::lock_last_input(), now, own_doing_span);
    const bool own = !input && within(*tiles::lock_last_own_activation(), now, own_doing_span);
    if (!input && !own && front != desktop::no_window && rooms::room_of_window(desktop, front)) {
      tiles::arm_guard(front, now);
    }
    loop.previous_foreground = front;
  }
  ++loop.ticks;
  if (loop.ticks % raise_every == 0) raise_step(desktop, front, now);
  follow_raise_guards(desktop, now);
}

bool pop_quiet(const PopLoop& loop) {
  if (loop.button_held) return false;
  if (!tiles::raise_guards().empty()) return false;
  const auto pop = tiles::lock_pop_state();
  return !pop->enabled || pop->queue.empty();
}

void pop_loop(const shell::AppHandle&) {
  if (!start_thread("shell-hook", shell_hook_thread)) return;
  if (!start_thread("input-guard", guard_hooks_thread)) return;
  PopLoop loop;
  const auto doorbell = tiles::loop_doorbell();
  desktop::Desktop* watched = nullptr;
  bool reported = false;
  for (;;) {
    std::this_thread::sleep_for(pop_period);
    try {
      auto desktop = tiles::thread_desktop();
      if (!desktop) {
        if (!reported) log_error("pop: no desktop", desktop.error());
        reported = true;
        continue;
      }
      reported = false;
      desktop::Desktop& d = **desktop;
      if (watched != &d) watched = d.watch(desktop::Watch::foreground | desktop::Watch::buttons) ? &d : nullptr;
      (void)d.take_events();
      pop_tick(d, loop, tiles::Clock::now());
      if (watched == &d && pop_quiet(loop)) {
        const auto asleep = tiles::Clock::now();
        (void)doorbell->nap(&d, longest_quiet);
        // The ticks slept through count: the raise step keeps its rhythm.
        loop.ticks += static_cast<std::uint32_t>((tiles::Clock::now() - asleep) / pop_period);
      }
    } catch (const std::exception& error) {
      log_error("pop: a tick failed", error.what());
    } catch (...) {
      log_error("pop: a tick failed", "unknown failure");
    }
  }
}

}  // namespace selvanite::pop
