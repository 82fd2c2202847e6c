#include "sync/sync_status.h"

#include <cmath>

#include "base/json_writer.h"
#include "base/text.h"
#include "rooms/history.h"
#include "rooms/uncovered_rooms.h"
#include "rooms/wine_prefixes.h"
#include "sync/api_base.h"
#include "sync/clocks.h"

namespace selvanite::sync {
namespace {

constexpr double seconds_per_day = 86400.0;
// Tables are listed at least every second while any is open: one not seen for longer has closed.
constexpr auto table_seen_lately = std::chrono::seconds(10);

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
  if (shared.save_trouble) status.save_error = shared.save_trouble->sentence();
  return status;
}

SyncStatus sync_status(const shell::AppHandle& app) {
  // Copies under the lock; the folder listings run after it is let go, so no other thread waits
  // on the file system.
  std::vector<std::string> custom;
  SyncStatus status;
  {
    auto shared = lock_shared(app);
    status = status_of(*shared, {}, {}, std::chrono::system_clock::now());
    custom = shared->custom;
  }
  status.api = api_base();
  const auto found = rooms::history_folders(custom);
  status.folders.reserve(found.size());
  for (const auto& folder : found) {
    status.folders.push_back({text::lossy_utf8(folder.room), text::lossy_utf8(folder.account),
                              text::lossy_utf8(folder.path.native()), folder.custom});
  }
  status.rooms_without_folder = rooms::rooms_without_folder(
      rooms::table_rooms_since(std::chrono::steady_clock::now() - table_seen_lately), found);
  return status;
}

namespace {

void append_flag(std::string& out, bool value) { out.append(value ? "true" : "false"); }

}  // namespace

std::string sync_status_json(const SyncStatus& status) {
  // Written straight into the text: a player may list thousands of folders.
  using namespace json_writer;
  std::string out;
  std::size_t estimate = 256 + status.api.size();
  for (const auto& folder : status.folders) {
    estimate += 64 + folder.room.size() + folder.account.size() + folder.path.size();
  }
  out.reserve(estimate);
  out.append(R"({"api":)");
  append_string(out, status.api);
  out.append(R"(,"signed_in":)");
  append_flag(out, status.signed_in);
  out.append(R"(,"folders":[)");
  for (std::size_t i = 0; i < status.folders.size(); ++i) {
    const StatusFolder& folder = status.folders[i];
    out.append(i == 0 ? R"({"room":)" : R"(,{"room":)");
    append_string(out, folder.room);
    out.append(R"(,"account":)");
    append_string(out, folder.account);
    out.append(R"(,"path":)");
    append_string(out, folder.path);
    out.append(R"(,"custom":)");
    append_flag(out, folder.custom);
    out.push_back('}');
  }
  out.append(R"(],"synced_ago_s":)");
  if (status.synced_ago_s) {
    append_unsigned(out, *status.synced_ago_s);
  } else {
    out.append("null");
  }
  out.append(R"(,"busy":)");
  append_flag(out, status.busy);
  out.append(R"(,"error":)");
  if (status.error) {
    append_string(out, *status.error);
  } else {
    out.append("null");
  }
  out.append(R"(,"marks_today":)");
  append_unsigned(out, status.marks_today);
  out.append(R"(,"marks_pending":)");
  append_unsigned(out, status.marks_pending);
  out.append(R"(,"uploads":)");
  append_unsigned(out, status.uploads);
  out.append(R"(,"save_error":)");
  if (status.save_error) {
    append_string(out, *status.save_error);
  } else {
    out.append("null");
  }
  out.append(R"(,"rooms_without_folder":[)");
  for (std::size_t i = 0; i < status.rooms_without_folder.size(); ++i) {
    if (i != 0) out.push_back(',');
    append_string(out, status.rooms_without_folder[i]);
  }
  out.append("]}");
  return out;
}

}  // namespace selvanite::sync
