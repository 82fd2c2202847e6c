#pragma once
// Threads with a given stack size.
#include <cstddef>
#include <functional>
#include <string_view>

#include "base/error.h"

namespace shell {

inline constexpr std::size_t worker_stack_size = 2 * 1024 * 1024;
inline constexpr std::size_t config_stack_size = 8 * 1024 * 1024;

// Starts a detached thread; the error carries the system's text.
selvanite::Result<void> spawn_detached(std::function<void()> body, std::size_t stack_size = worker_stack_size);

// The start of run_on_thread's error text when waiting for the thread failed (otherwise the
// thread could not be created).
inline constexpr std::string_view join_failure_prefix = "failed to join thread: ";

// Runs body on a new thread with the given stack and waits for it.
selvanite::Result<void> run_on_thread(std::function<void()> body, std::size_t stack_size);

}  // namespace shell
