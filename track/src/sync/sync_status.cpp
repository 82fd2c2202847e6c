#include "sync/sync_status.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "rooms/history.h"
#include "sync/api_base.h"

namespace selvanite::sync {
namespace {

constexpr double seconds_per_day = 86400.0;

double unix_seconds(std::chrono::system_clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
  return seconds < 0 ? 0.0 : seconds;
}

}  // namespace

SyncStatus status_of(const Shared& shared, std::string api, std::vector<StatusFolder> folders,
                     std::chrono::system_clock::time_point now) {
  SyncStatus status;
  status.api = std::move(api);
  status.signed_in = shared.token.has_value();
  status.folders = std::move(folders);
  if (shared.last_success && now >= *shared.last_success) {
    const auto ago = std::chrono::duration_cast<std::chrono::seconds>(now - *shared.last_success);
    status.synced_ago_s = static_cast<std::uint64_t>(ago.count());
  }
  status.busy = shared.busy;
  status.error = shared.error;
  const double t = unix_seconds(now);
  const double day_start = t - std::fmod(t, seconds_per_day);
  for (const double delivered : shared.delivered) {
    if (delivered >= day_start) ++status.marks_today;
  }
  status.marks_pending = shared.marks.size();
  status.uploads = shared.uploads;
  return status;
}

SyncStatus sync_status(const shell::AppHandle& app) {
  auto shared = lock_shared(app);
  const auto now = std::chrono::system_clock::now();
  std::vector<StatusFolder> folders;
  for (const auto& folder : rooms::history_folders(shared->custom)) {
    folders.push_back({text::lossy_utf8(folder.room), text::lossy_utf8(folder.account),
                       text::lossy_utf8(folder.path.string()), folder.custom});
  }
  return status_of(*shared, api_base(), std::move(folders), now);
}

std::string sync_status_json(const SyncStatus& status) {
  using Json = nlohmann::ordered_json;
  Json folders = Json::array();
  for (const auto& folder : status.folders) {
    Json entry;
    entry["room"] = folder.room;
    entry["account"] = folder.account;
    entry["path"] = folder.path;
    entry["custom"] = folder.custom;
    folders.push_back(std::move(entry));
  }
  Json json;
  json["api"] = status.api;
  json["signed_in"] = status.signed_in;
  json["folders"] = std::move(folders);
  json["synced_ago_s"] = status.synced_ago_s ? Json(*status.synced_ago_s) : Json(nullptr);
  json["busy"] = status.busy;
  json["error"] = status.error ? Json(*status.error) : Json(nullptr);
  json["marks_today"] = status.marks_today;
  json["marks_pending"] = status.marks_pending;
  json["uploads"] = status.uploads;
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace selvanite::sync
