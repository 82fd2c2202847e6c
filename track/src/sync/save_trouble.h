#pragma once
// Whether the kept files could be saved. A save that fails on a full or read-only disk leaves the
// state in memory only, and the player would lose it at the next start without knowing: so each
// file's last save is noted, and while one of them failed the status says so in a sentence. The
// next save of that file that succeeds clears it. Safe from any thread: the writer's thread notes,
// the status reads.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/error.h"
#include "sync/kept_file.h"

namespace selvanite::sync {

class SaveTrouble {
 public:
  // The outcome of the last save of the file named `what` ("state", "marks").
  void note(std::string_view what, const Result<void>& outcome);
  // For the player while a file's last save failed: what could not be saved and what to do.
  [[nodiscard]] std::optional<std::string> sentence() const;

 private:
  mutable std::mutex m_mutex;
  std::set<std::string, std::less<>> m_failing;
};

// The sentence while the settings ("state.json") are not saved.
inline constexpr std::string_view settings_not_saved =
    "Your settings could not be saved: the disk is full or read-only. Free some space; they are saved again on the "
    "next change.";
// The sentence while only the marked hands ("marks.json") are not saved.
inline constexpr std::string_view marks_not_saved =
    "Your marked hands could not be saved: the disk is full or read-only. Free some space; they are saved again on "
    "the next change.";

// A save's `done` that first notes the outcome for the file named `what`, then runs `then`.
[[nodiscard]] SaveDone noting(std::shared_ptr<SaveTrouble> trouble, std::string what, SaveDone then);

}  // namespace selvanite::sync
