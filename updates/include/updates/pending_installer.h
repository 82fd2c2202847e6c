#pragma once
// The pending installer: one downloaded and verified installer held in memory, in a process-wide
// slot behind its own lock, from the download that stores it to the install that takes it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace selvanite::updates {

struct PendingUpdate {
  std::string version;
  std::string notes;  // "" when the release carries none
  std::vector<std::uint8_t> bytes;
};

// What the pages see of it: the texts and the installer's size, never its bytes.
struct PendingSummary {
  std::string version;
  std::string notes;
  std::size_t bytes = 0;
};

// A store replaces what the slot holds; a slot broken by a failing holder drops the new installer.
void store_pending(PendingUpdate update);
// Empties the slot and hands its installer over.
[[nodiscard]] std::optional<PendingUpdate> take_pending();
// Copies only the version; none for an empty or broken slot.
[[nodiscard]] std::optional<std::string> pending_update_version();
// Copies the texts and reads the length; none for an empty or broken slot.
[[nodiscard]] std::optional<PendingSummary> pending_summary();

}  // namespace selvanite::updates
