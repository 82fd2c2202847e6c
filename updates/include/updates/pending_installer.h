#pragma once
// The pending installer: one downloaded and verified installer held in memory, in a process-wide
// slot behind its own lock, from the download that stores it to the install that takes it. The
// installer's bytes are moved in and out, never copied.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/memory_file.h"

namespace selvanite::updates {

struct PendingUpdate {
  std::string version;
  std::string notes;  // "" when the release carries none
  MemoryFile bytes;   // the installer as downloaded and verified
};

// What the pages see of it: the texts and the installer's size, never its bytes.
struct PendingSummary {
  std::string version;
  std::string notes;
  std::size_t bytes = 0;
};

// The error of every operation on a slot that a holder of its lock left by failing.
inline constexpr std::string_view poisoned_slot_text = "poisoned lock: another task failed inside";

// Replaces what the slot holds; a broken slot drops the installer and answers its error.
Result<void> store_pending(PendingUpdate update);
// Empties the slot and hands its installer over (none when it was empty).
[[nodiscard]] Result<std::optional<PendingUpdate>> take_pending();
// Puts a taken installer back when the slot is still empty and whole, so that nothing stored
// meanwhile is replaced by an older one; whether it went back.
bool restore_pending(PendingUpdate update);
// Copies only the version; none for an empty or broken slot.
[[nodiscard]] std::optional<std::string> pending_update_version();
// Copies the texts and reads the length; none for an empty or broken slot.
[[nodiscard]] std::optional<PendingSummary> pending_summary();

// For tests: runs work while holding the slot's lock; an exception from it breaks the slot for
// the rest of the process.
void hold_pending_slot(const std::function<void()>& work);

}  // namespace selvanite::updates
