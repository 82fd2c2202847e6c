#pragma once
// The update log: each message as "[updates] MESSAGE" on standard error and, once the update paths
// are set, as "SECONDS MESSAGE" appended to "updates.log". A message carries text from the release
// server (versions, errors): its control characters are escaped (\n, \r, \t, \u00XX), so each
// message is one line and none can forge another.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace selvanite::updates {

void updates_log(std::string_view message);

// The same with the log file and the clock given: no file when log_file is empty. A file that
// cannot be opened or written is passed over without a word; its folder is never created.
void write_update_log(std::string_view message, const std::filesystem::path& log_file,
                      std::chrono::system_clock::time_point now);

// Whole seconds since 1970 (0 for a clock before 1970), as the file lines begin.
[[nodiscard]] long long whole_unix_seconds(std::chrono::system_clock::time_point now);

}  // namespace selvanite::updates
