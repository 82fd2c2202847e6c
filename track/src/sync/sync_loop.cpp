#include "sync/sync_loop.h"

#include <exception>
#include <string_view>
#include <thread>

#include "base/log.h"
#include "sync/marks_step.h"
#include "sync/upload_step.h"

namespace selvanite::sync {
namespace {

template <class Step>
void guarded(std::string_view name, Step&& step) {
  try {
    step();
  } catch (const std::exception& error) {
    log_error("sync: the " + std::string(name) + " step failed", error.what());
  } catch (...) {
    log_error("sync: the " + std::string(name) + " step failed", "unknown failure");
  }
}

}  // namespace

void sync_tick(const shell::AppHandle& app, const SyncClocks& clocks, const net::Timeouts& timeouts,
               rooms::HistoryListing* listing) {
  guarded("hand-mark", [&] { marks_step(app, unix_seconds(clocks.wall()), clocks.monotonic); });
  guarded("upload", [&] { upload_step(app, clocks, timeouts, listing); });
}

void sync_thread(const shell::AppHandle& app) {
  const SyncClocks clocks;
  // Folders where a change may go unreported are walked at every upload, as without a listing.
  rooms::HistoryListing listing(std::chrono::seconds(0));
  for (;;) {
    std::this_thread::sleep_for(sync_period);
    sync_tick(app, clocks, {}, &listing);
  }
}

}  // namespace selvanite::sync
