#pragma once
// The pop thread: a 50 ms tick that stamps a held mouse button as input, arms the input guard for
// a table that comes to the front by itself, and on every fifth tick runs the raise step. It
// starts the shell-hook thread (which queues flashing tables) and the input-guard thread.
#include <chrono>
#include <cstdint>

#include "desktop/desktop.h"
#include "shell/app.h"
#include "tiles/shared_values.h"

namespace selvanite::pop {

inline constexpr std::chrono::milliseconds pop_period{50};
inline constexpr std::uint32_t raise_every = 5;
// A change of the window in front this soon after the player's input or the program's own
// activation is their doing, not the table's.
inline constexpr std::chrono::milliseconds own_doing_span{250};

// The loop's own memory between ticks.
struct PopLoop {
  desktop::WindowId previous_foreground = desktop::no_window;
  std::uint32_t ticks = 0;
  bool button_held = false;  // the left or right button was down at the last tick
};

// One tick at `now`; it also follows the guard entries that await their table's raise.
void pop_tick(desktop::Desktop& desktop, PopLoop& loop, tiles::Instant now);

// Whether the ticks after this one would do nothing until something changes: no button held
// (the poll stamps nothing), no queue to raise from (the pop off, or nothing waits), and no guard
// entry awaiting its raise. A change
// of the window in front, a button, a flash or the pop switch ends the quiet.
[[nodiscard]] bool pop_quiet(const PopLoop& loop);

// The pop thread's body: starts the shell-hook thread, then the input-guard thread, then ticks
// for ever; while quiet it sleeps until the window in front or a button changes, or the doorbell
// of the loops rings, and counts the ticks slept through. A thread that cannot be started stops
// it there (logged).
void pop_loop(const shell::AppHandle& app);

}  // namespace selvanite::pop
