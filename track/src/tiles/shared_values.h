#pragma once
// The process-wide facts of table management, each behind its own mutex. Rules: never hold two
// of these locks (nor one of them and the TilesState lock) at once; hold one only to read or
// replace its value, never across a window move, a window listing, a focus change or a call
// into another module. The input guard reads recent_tables for every key and click of the
// desktop, so nobody may hold that lock for long.
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/desktop.h"
#include "shell/app.h"
#include "shell/state.h"

namespace selvanite::tiles {

using desktop::Rect;
// Instants are readings of the monotonic clock; an age is now minus the instant.
using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

struct WaitingTable {
  Instant queued;                 // when the table was queued
  std::optional<Instant> raised;  // when the pop last raised it
  desktop::WindowId hwnd = desktop::no_window;
  bool operator==(const WaitingTable&) const = default;
};

struct PopState {
  std::deque<WaitingTable> queue;  // tables that wait on the player, oldest first
  bool enabled = false;            // the pop is on (the grid's "pop" as last stored)
};

// A table that has just come under the player.
struct RecentTable {
  desktop::WindowId hwnd = desktop::no_window;
  Instant since;
  // Armed as the program asks the window manager to bring the table up, which it may do a moment
  // later or not at all: the entry holds input, but guards the table only while it is seen up,
  // until the raise is confirmed (the table seen up) or disarmed (never seen up).
  bool awaiting_raise = false;
  bool operator==(const RecentTable&) const = default;
};

// The window the player is moving or sizing, with its rectangle when the move began.
struct MoveStart {
  desktop::WindowId hwnd = desktop::no_window;
  Rect rect;
  bool operator==(const MoveStart&) const = default;
};

[[nodiscard]] shell::Locked<PopState> lock_pop_state();
// Whether the window is in the pop queue: a table waiting on the player.
[[nodiscard]] bool waits_on_player(desktop::WindowId window);
// When the program itself last asked for a table to come to the front; none at start.
[[nodiscard]] shell::Locked<std::optional<Instant>> lock_last_own_activation();
// The player's last key or mouse button; none at start.
[[nodiscard]] shell::Locked<std::optional<Instant>> lock_last_input();
// The guard list, in the order of arrival; written through arm_guard only.
[[nodiscard]] shell::Locked<std::vector<RecentTable>> lock_recent_tables();
[[nodiscard]] shell::Locked<std::optional<MoveStart>> lock_move_start();

// How long a table stays guarded after it came under the player.
inline constexpr std::chrono::milliseconds guard_span{500};

// Marks a table as having just come under the player: drops its older entry and every entry
// aged guard_span or more, then appends {table, now}, then tells the input guard (see
// set_guard_waker). Never called with another lock held.
void arm_guard(desktop::WindowId table, Instant now = Clock::now(), bool awaiting_raise = false);

// The table that the guard was armed for awaiting its raise was seen up at `now`: from then on it
// is guarded like any other entry, for the whole span. Nothing happens without such an entry.
void confirm_raise_guard(desktop::WindowId table, Instant now);
// The table that the guard was armed for awaiting its raise never came up: its entry goes, and
// input is no longer held for it. Nothing happens without such an entry.
void disarm_raise_guard(desktop::WindowId table);
// The tables whose entries await their raise, in the order of arrival.
[[nodiscard]] std::vector<RecentTable> raise_guards();

// What arm_guard calls, with no lock held, after each entry it adds: the input guard's thread
// wakes to hold input at once. Any thread may call it; none until the guard sets it.
void set_guard_waker(std::function<void()> waker);

// The input guard's word on its hold: it holds input for every entry armed at or before
// `covers`; none when it holds nothing, or when holding was refused (`refused`).
void report_guard_hold(std::optional<Instant> covers, bool refused = false);

// Waits until the input guard holds input for an entry armed at `armed`, at most `timeout`, so
// that a window raised next cannot take a press the guard never saw held. True when held; false
// at once when no guard runs or its hold was refused, else false after the timeout.
bool await_guard_hold(Instant armed, Clock::duration timeout);

// The application handle for the move hook's callback: set at most once (a later copy is
// dropped; the answer tells whether this one was kept); empty until then.
bool set_snap_app(const shell::AppHandle& app);
[[nodiscard]] std::optional<shell::AppHandle> snap_app();

}  // namespace selvanite::tiles
