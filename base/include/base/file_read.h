#pragma once
// Reading a file the program keeps for itself ("state.json", "mimeapps.list") without trusting
// what stands at its path: the open never blocks (a FIFO there would hold the start), only a
// regular file is read (a device such as /dev/zero would read without end), and only up to a cap.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace selvanite {

struct FileReadError {
  bool missing = false;  // nothing at the path (ENOENT); every other failure means unreadable
  std::string text;      // why, for a log line
};

// The whole content of the regular file at path (links followed), at most max_size bytes; a
// larger file, anything but a regular file, and every open or read error is an error.
[[nodiscard]] std::expected<std::string, FileReadError> read_regular_file(const std::filesystem::path& path,
                                                                          std::size_t max_size);

}  // namespace selvanite
