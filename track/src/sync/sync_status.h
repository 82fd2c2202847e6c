#pragma once
// The sync status that the main page polls: the API base, sign-in, the watched hand-history
// folders, how long ago the last upload ended well, whether one runs, the last failure, and the
// counts of hand marks and uploads, and a sentence while the kept files could not be saved.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "sync/shared.h"

namespace selvanite::sync {

struct StatusFolder {
  std::string room;
  std::string account;  // "" for a custom folder
  std::string path;     // UTF-8; a name that is not valid UTF-8 shows U+FFFD
  bool custom = false;
};

struct SyncStatus {
  std::string api;
  bool signed_in = false;
  std::vector<StatusFolder> folders;
  std::optional<std::uint64_t> synced_ago_s;  // none before a good upload step or when the clock went back
  bool busy = false;
  std::optional<std::string> error;
  std::uint64_t marks_today = 0;  // delivered since 00:00 UTC
  std::uint64_t marks_pending = 0;
  std::uint64_t uploads = 0;
  // A sentence for the player while the last save of a kept file failed (SaveTrouble).
  std::optional<std::string> save_error;
  // Rooms of the tables open now whose hand histories no listed folder holds.
  std::vector<std::string> rooms_without_folder;
};

// The snapshot of a locked Shared, with the folders and the wall clock given.
[[nodiscard]] SyncStatus status_of(const Shared& shared, std::string api, std::vector<StatusFolder> folders,
                                   std::chrono::system_clock::time_point now);

// Takes the Shared lock itself for copies only; the folder discovery runs after it is released.
[[nodiscard]] SyncStatus sync_status(const shell::AppHandle& app);

// Compact JSON, members in the order of SyncStatus.
[[nodiscard]] std::string sync_status_json(const SyncStatus& status);

}  // namespace selvanite::sync
