#pragma once
// The program's long-running threads, in the order setup creates them, from this one table: each
// subsystem wires its loop into its row when it lands. Every thread is unnamed, has the default
// 2 MiB stack, is detached at once and ends with the process.
#include <array>
#include <functional>
#include <span>
#include <string_view>

#include "base/error.h"
#include "shell/app.h"

namespace selvanite::app {

using ThreadBody = void (*)(const shell::AppHandle& app);

struct WorkerThread {
  std::string_view name;
  ThreadBody body;  // null while the loop has not landed: nothing is started
};

// Row 0 is the update thread (started only without SELV_UPDATE_DISABLE, before the hotkeys and
// the close handler); rows 1 to 7 are the workers that setup starts last.
[[nodiscard]] const std::array<WorkerThread, 8>& worker_threads();

// Whether the update thread runs: SELV_UPDATE_DISABLE absent (any value, even empty, turns it off).
[[nodiscard]] bool update_thread_wanted();

using Spawn = std::function<Result<void>(std::function<void()>)>;

// Starts the rows that have a body, in order, each with its own copy of the handle; a body that
// fails is logged and ends its thread alone. Stops at the first thread that cannot be created and
// returns the system's error.
Result<void> start_worker_threads(const shell::AppHandle& app, std::span<const WorkerThread> rows, const Spawn& spawn);
// The same with the system's detached threads.
Result<void> start_worker_threads(const shell::AppHandle& app, std::span<const WorkerThread> rows);

// Ends the process with code 101 after "failed to spawn thread: ERROR" on standard error.
[[noreturn]] void end_for_unspawned_thread(const Error& error);

}  // namespace selvanite::app
