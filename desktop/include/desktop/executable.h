#pragma once
// Which executable owns a window, read from /proc. A program that runs under Wine shows the Wine
// loader as its executable; its own Windows path is its argv[0].
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// Whether a Linux executable path is a Wine loader: its file name is one of "wine", "wine64",
// "wine-preloader" or "wine64-preloader" (any directory).
[[nodiscard]] bool is_wine_loader(std::string_view path);

// What the process was started as, as the system shows it.
struct ProcessImage {
  std::string exe;      // the target of /proc/PID/exe (may end in " (deleted)"); empty: unreadable
  std::string cmdline;  // the bytes of /proc/PID/cmdline (arguments each ended by NUL)
};

// The executable path text of a process: the exe link (without a " (deleted)" mark); for a Wine
// loader the program's Windows path: argv[0], or argv[1] when argv[0] is itself the loader (a
// process that has not yet rewritten its arguments). Empty when nothing usable is there.
[[nodiscard]] std::string executable_of(const ProcessImage& image);

// Reads /proc/PID for one process (the arguments only for a Wine loader); none when the process
// is gone or its executable cannot be read.
[[nodiscard]] std::optional<ProcessImage> read_process_image(std::int32_t pid);

}  // namespace desktop
