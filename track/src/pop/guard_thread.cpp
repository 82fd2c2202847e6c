#include "pop/guard_thread.h"

#include <exception>
#include <thread>

#include "base/log.h"
#include "hotkeys/bindings.h"
#include "pop/guard_aim.h"
#include "pop/input_guard.h"
#include "tiles/thread_desktop.h"

namespace selvanite::pop {
namespace {

// With nothing young to let go of, the thread waits for input (or a wake) this long at most.
constexpr std::chrono::minutes idle_wait{1};

}  // namespace

void guard_hooks_thread() {
  auto made = tiles::thread_desktop();
  if (!made || !(*made)->watch(desktop::Watch::input)) {
    log_line("guard: input hooks refused (keys false, mouse false)");
    return;
  }
  desktop::Desktop& desktop = **made;
  // The desktop lives as long as this thread, which lives as long as the process.
  tiles::set_guard_waker([&desktop] { desktop.wake(); });
  // As the keyboard hook sees every key before a registered hotkey fires, the guard's rule comes
  // before a registered accelerator's action.
  hotkeys::set_shortcut_guard([](std::uint32_t vk) { return guard_drops_shortcut(vk, tiles::Clock::now()); });
  InputGuard guard(desktop);
  for (;;) {
    try {
      const auto now = tiles::Clock::now();
      const auto until = guard.follow_entries(now);
      const auto wait =
          until ? std::chrono::duration_cast<std::chrono::milliseconds>(*until - now) + std::chrono::milliseconds(1)
                : std::chrono::milliseconds(idle_wait);
      const auto asked = tiles::Clock::now();
      const bool pending = desktop.wait_for_events(std::max(wait, std::chrono::milliseconds(1)));
      const auto events = desktop.take_events();
      // A desktop that cannot block (the memory desktop of tests) would make this loop spin.
      if (!pending && events.empty() && tiles::Clock::now() - asked < std::chrono::milliseconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      for (const auto& event : events) {
        try {
          guard.handle(event, tiles::Clock::now());
        } catch (const std::exception& error) {
          // A held press left unsettled is passed on by the desktop itself soon after.
          log_error("guard: input was not handled", error.what());
        }
      }
    } catch (const std::exception& error) {
      log_error("guard: input was not handled", error.what());
    } catch (...) {
      log_error("guard: input was not handled", "unknown failure");
    }
  }
}

}  // namespace selvanite::pop
