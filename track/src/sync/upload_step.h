#pragma once
// The upload of new and changed hand-history files: at most 32 MiB a batch (a larger file alone),
// oldest first, as one multipart POST to "/api/user-hand-import". A file is recorded as sent, with
// the size and time the listing gave, only once the web service accepted its batch with a 2xx, so
// a crash or a kill at any moment loses nothing: the batch in flight goes up again.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "net/web_client.h"
#include "rooms/history.h"
#include "rooms/history_listing.h"
#include "shell/app.h"
#include "sync/clocks.h"
#include "sync/shared.h"

namespace selvanite::sync {

inline constexpr std::uint64_t batch_cap = 33'554'432;
inline constexpr std::chrono::seconds pending_interval{30};  // more files wait, or the service said 409
inline constexpr std::chrono::seconds hud_interval{20};      // the HUD is on and shows tables
inline constexpr std::chrono::seconds idle_interval{300};

// The sync error of a step that found files to send and could read none of them: "1 file could
// not be read", "N files could not be read". It stays until a step ends well.
[[nodiscard]] std::string unreadable_text(std::size_t files);

// The key of a file in the sent record: its path as UTF-8 text (U+FFFD for bad bytes).
[[nodiscard]] std::string sent_key(const std::string& path);

// The files that are not in the snapshot or whose size or time changed, oldest first (files of
// one time keep the walk's order).
[[nodiscard]] std::vector<rooms::HistoryFile> upload_candidates(std::vector<rooms::HistoryFile> files,
                                                                const SentFiles& sent);

// One upload step of the sync loop. Decides under the Shared lock (the HUD's lock briefly inside
// it) whether an upload is due: signed in, and asked for, or the first of the run, or the interval
// passed in whole seconds since the last one began. Then walks the folders, takes a batch, sends it
// and records the outcome, without a lock across the walk, the reads or the request. An unreadable
// file is left out of the batch and of its cap, and is tried again next time; it is logged once, and
// again only once its size or time changed. When no candidate could be read, nothing is sent and the
// step fails with unreadable_text as the sync error (the last success stays as it was). A 2xx
// records the batch and saves "state.json"; 409 waits 30 s; anything else keeps its text as the sync
// error. With a listing, the files are its listing rather than a new walk: the same files, each
// walked again only when something changed in its folder.
void upload_step(const shell::AppHandle& app, const SyncClocks& clocks, const net::Timeouts& timeouts = {},
                 rooms::HistoryListing* listing = nullptr);

}  // namespace selvanite::sync
