#pragma once
// The Wine prefixes the poker clients run in. A client that a game launcher started has a prefix
// of its own, which this program's environment does not name: the prefix is read from the process
// of each table seen, so that its hand histories are found wherever the client writes them.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvanite::rooms {

// The prefix a process runs in: its WINEPREFIX, else its HOME's .wine, else its owner's home's
// .wine; none when the process is gone or cannot be read.
[[nodiscard]] std::optional<std::filesystem::path> wine_prefix_of(std::int32_t pid);

// Notes a table window's process and room, as whoever lists the tables sees them. Any thread.
void note_table_process(std::int32_t pid, std::string_view room,
                        std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// The prefixes of every table process noted in this run.
[[nodiscard]] std::vector<std::filesystem::path> table_prefixes();

// The rooms of the tables noted at `since` or later, each once.
[[nodiscard]] std::vector<std::string> table_rooms_since(std::chrono::steady_clock::time_point since);

// Forgets what was noted (tests).
void forget_table_processes();

}  // namespace selvanite::rooms
