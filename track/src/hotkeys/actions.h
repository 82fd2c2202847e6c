#pragma once
// Hotkey actions: what a bound accelerator does, by action name (matched exactly, letter case
// included). A name that is no action does nothing.
#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/app.h"

namespace selvanite::hotkeys {

// The index of the bet-size button that "size_N" presses (N - 1): N is one or more decimal digits
// after "size_", a single leading plus sign allowed, fitting 64 bits and not 0. None otherwise.
[[nodiscard]] std::optional<std::uint64_t> size_index(std::string_view action);

// Runs the action on the calling thread and returns when it is done; fold, call, raise and size_N
// return once their press's own thread is started. Nothing is reported to the caller. Holds no
// lock of its own: mark takes the Shared lock only to append, urgent the pop state's only to read.
void run_hotkey_action(const shell::AppHandle& app, std::string_view action);

// Hands the action to the event-loop thread (the keyboard hook's way). The error when it cannot.
Result<void> post_hotkey_action(const shell::AppHandle& app, std::string_view action);

}  // namespace selvanite::hotkeys
