#pragma once
// The two clocks of the sync loop, injected so that tests drive time: the wall clock for marks,
// the boundary and the last good upload; the monotonic clock for the upload interval.
#include <chrono>
#include <cstdint>
#include <functional>

namespace selvanite::sync {

using WallTime = std::chrono::system_clock::time_point;
using Instant = std::chrono::steady_clock::time_point;

struct SyncClocks {
  std::function<WallTime()> wall = [] { return std::chrono::system_clock::now(); };
  std::function<Instant()> monotonic = [] { return std::chrono::steady_clock::now(); };
};

// UNIX seconds: the whole seconds plus the remainder in 100 ns steps; a time before 1970 reads 0.
[[nodiscard]] inline double unix_seconds(WallTime time) {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  const auto ticks = std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count();
  if (ticks < 0) return 0.0;
  const std::int64_t whole_seconds = ticks / 10'000'000;  // truncated on purpose: the remainder follows
  return static_cast<double>(whole_seconds) + static_cast<double>(ticks % 10'000'000) / 1e7;
}

}  // namespace selvanite::sync
