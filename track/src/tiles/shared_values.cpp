#include "tiles/shared_values.h"

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>

namespace selvanite::tiles {
namespace {

template <class T>
shell::Managed<T>& value_of() {
  static shell::Managed<T> value{T{}};
  return value;
}

// Each value gets its own cell (and mutex), even where two share a type.
struct LastOwnActivation {};
struct LastInput {};

template <class Tag>
shell::Managed<std::optional<Instant>>& instant_of() {
  static shell::Managed<std::optional<Instant>> value{std::nullopt};
  return value;
}

std::mutex waker_mutex;
std::function<void()> guard_waker;

// The guard's hold as last reported.
struct GuardHold {
  std::optional<Instant> covers;
  bool refused = false;
};
std::mutex hold_mutex;
std::condition_variable hold_changed;
GuardHold guard_hold;

std::mutex snap_mutex;
std::optional<shell::AppHandle> snap_handle;

// Tells the input guard's thread that the guard list changed; with no lock held.
void wake_guard() {
  std::function<void()> wake;
  {
    const std::lock_guard lock(waker_mutex);
    wake = guard_waker;
  }
  if (wake) wake();
}

}  // namespace

shell::Locked<PopState> lock_pop_state() { return value_of<PopState>().lock(); }

bool waits_on_player(desktop::WindowId window) {
  const auto pop = lock_pop_state();
  return std::ranges::any_of(pop->queue, [&](const WaitingTable& entry) { return entry.hwnd == window; });
}
shell::Locked<std::optional<Instant>> lock_last_own_activation() { return instant_of<LastOwnActivation>().lock(); }
shell::Locked<std::optional<Instant>> lock_last_input() { return instant_of<LastInput>().lock(); }
shell::Locked<std::vector<RecentTable>> lock_recent_tables() { return value_of<std::vector<RecentTable>>().lock(); }
shell::Locked<std::optional<MoveStart>> lock_move_start() { return value_of<std::optional<MoveStart>>().lock(); }

void arm_guard(desktop::WindowId table, Instant now, bool awaiting_raise) {
  {
    auto recent = lock_recent_tables();
    std::erase_if(*recent,
                  [&](const RecentTable& entry) { return entry.hwnd == table || now - entry.since >= guard_span; });
    recent->push_back({table, now, awaiting_raise});
  }
  wake_guard();
}

void confirm_raise_guard(desktop::WindowId table, Instant now) {
  {
    auto recent = lock_recent_tables();
    const auto entry =
        std::ranges::find_if(*recent, [&](const RecentTable& e) { return e.hwnd == table && e.awaiting_raise; });
    if (entry == recent->end()) return;
    entry->since = now;
    entry->awaiting_raise = false;
  }
  wake_guard();
}

void disarm_raise_guard(desktop::WindowId table) {
  {
    auto recent = lock_recent_tables();
    std::erase_if(*recent, [&](const RecentTable& e) { return e.hwnd == table && e.awaiting_raise; });
  }
  wake_guard();
}

std::vector<RecentTable> raise_guards() {
  std::vector<RecentTable> out;
  const auto recent = lock_recent_tables();
  std::ranges::copy_if(*recent, std::back_inserter(out), &RecentTable::awaiting_raise);
  return out;
}

void set_guard_waker(std::function<void()> waker) {
  const std::lock_guard lock(waker_mutex);
  guard_waker = std::move(waker);
}

void report_guard_hold(std::optional<Instant> covers, bool refused) {
  {
    const std::lock_guard lock(hold_mutex);
    guard_hold = GuardHold{covers, refused};
  }
  hold_changed.notify_all();
}

bool await_guard_hold(Instant armed, Clock::duration timeout) {
  {
    const std::lock_guard lock(waker_mutex);
    if (!guard_waker) return false;
  }
  std::unique_lock lock(hold_mutex);
  bool held = false;
  hold_changed.wait_for(lock, timeout, [&] {
    held = guard_hold.covers && *guard_hold.covers >= armed;
    return held || guard_hold.refused;
  });
  return held;
}

bool set_snap_app(const shell::AppHandle& app) {
  const std::lock_guard lock(snap_mutex);
  if (snap_handle) return false;
  snap_handle = app;
  return true;
}

std::optional<shell::AppHandle> snap_app() {
  const std::lock_guard lock(snap_mutex);
  return snap_handle;
}

}  // namespace selvanite::tiles
