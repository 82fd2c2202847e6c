#pragma once
// The sync thread: every 5 s after the previous tick ended, the hand-mark step, then the upload
// step, strictly one after the other on this one thread.
#include <chrono>

#include "net/web_client.h"
#include "rooms/history_listing.h"
#include "shell/app.h"
#include "sync/clocks.h"

namespace selvanite::sync {

inline constexpr std::chrono::seconds sync_period{5};

// One tick at the clocks' now. A failure of either step is logged and ends that step alone.
void sync_tick(const shell::AppHandle& app, const SyncClocks& clocks, const net::Timeouts& timeouts = {},
               rooms::HistoryListing* listing = nullptr);

// The thread body: sleeps a period, ticks, for ever.
void sync_thread(const shell::AppHandle& app);

}  // namespace selvanite::sync
