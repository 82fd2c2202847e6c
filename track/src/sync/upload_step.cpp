#include "sync/upload_step.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "base/log.h"
#include "base/text.h"
#include "hud/hud_state.h"
#include "sync/api_base.h"
#include "sync/multipart_body.h"
#include "sync/state_file.h"
#include "sync/web_errors.h"

namespace selvanite::sync {
namespace {

constexpr std::uint16_t conflict_status = 409;

// A file that could not be read for the batch.
struct Unreadable {
  rooms::HistoryFile file;
  std::string error;
};

struct Outcome {
  // unread: there were files to send and none of them could be read.
  enum class Kind { accepted, conflict, failed, unread } kind = Kind::accepted;
  std::vector<rooms::HistoryFile> batch;  // the readable files that went
  std::vector<Unreadable> unreadable;     // the files tried that could not be read
  bool listed = false;                    // the candidates were listed
  bool more = false;                      // candidates were left for a later step
  bool requested = false;
  std::string error;
};

std::chrono::seconds upload_interval(const shell::AppHandle& app, const Shared& shared) {
  if (shared.more_pending) return pending_interval;
  bool tables_shown = false;
  {
    const auto hud = hud::lock_hud(app);
    tables_shown = hud->on && !hud->tables.empty();
  }
  return tables_shown ? hud_interval : idle_interval;
}

bool due(const Shared& shared, std::chrono::seconds interval, Instant now) {
  if (shared.sync_now || !shared.last_attempt) return true;
  return std::chrono::duration_cast<std::chrono::seconds>(now - *shared.last_attempt) >= interval;
}

std::vector<rooms::HistoryFile> walk(const std::vector<rooms::HistoryFolder>& folders, rooms::HistoryListing* listing) {
  if (listing != nullptr) return listing->files(folders);
  std::vector<rooms::HistoryFile> files;
  for (const auto& folder : folders) rooms::walk_history_files(folder.path, rooms::folder_label(folder), 0, files);
  return files;
}

Outcome failed(std::string text, Outcome outcome) {
  outcome.kind = Outcome::Kind::failed;
  outcome.error = std::move(text);
  return outcome;
}

Outcome send_batch(MultipartBody& body, const std::string& token, const net::Timeouts& timeouts, Outcome outcome) {
  net::WebRequest request;
  request.method = "POST";
  request.url = api_base() + "/api/user-hand-import";
  request.token = token;
  request.content_type = "multipart/form-data; boundary=" + body.boundary();
  if (body.streams()) {
    request.source = &body;
  } else {
    request.body = body.bytes();
  }
  request.timeouts = timeouts;
  request.max_body = max_error_body;
  outcome.requested = true;
  const auto response = net::send_request(request);
  if (!response && !response.error().answered) {
    // A streamed file that could not be read as announced ended the request: say which.
    if (const auto& broke = body.read_failure()) return failed(broke->text, std::move(outcome));
    return failed(offline_text(response.error().text), std::move(outcome));
  }
  // A status that arrived before the answer broke off still decides: the service has acted.
  const std::uint16_t status = response ? response->status : response.error().status;
  if (status >= 200 && status < 300) return outcome;
  if (status == conflict_status) {
    outcome.kind = Outcome::Kind::conflict;
    return outcome;
  }
  const std::string_view answer =
      response && response->body.size() <= max_error_body ? std::string_view(response->body) : std::string_view();
  return failed(http_error_text(status, answer), std::move(outcome));
}

// Walk, batch, send: no lock held. The snapshot of sent goes with the call, so that recording the
// outcome finds the sync state's table unshared and changes it without copying it.
Outcome upload(const std::vector<rooms::HistoryFolder>& folders, rooms::HistoryListing* listing, SentFiles sent,
               const std::string& token, const SyncClocks& clocks, const net::Timeouts& timeouts) {
  Outcome outcome;
  const auto candidates = upload_candidates(walk(folders, listing), sent);
  sent.clear();
  outcome.listed = true;
  if (candidates.empty()) return outcome;

  MultipartBody body(multipart_boundary(clocks.wall()), batch_cap);
  std::uint64_t planned = 0;
  std::uint64_t in_memory = 0;
  std::size_t planned_files = 0;
  for (const auto& file : candidates) {
    if (planned_files > 0 && planned != 0 && planned + file.size > batch_cap) break;
    planned += file.size;
    if (file.size <= batch_cap) in_memory += file.size;
    ++planned_files;
  }
  body.reserve(in_memory, planned_files);

  std::uint64_t total = 0;
  std::size_t next = 0;
  for (; next < candidates.size(); ++next) {
    const auto& file = candidates[next];
    // The first readable file always goes; after it a file goes while the total stays within the
    // cap, or while the files so far are all empty.
    if (!outcome.batch.empty() && total != 0 && total + file.size > batch_cap) break;
    if (auto added = body.add_file(file.path, file.label); !added) {
      outcome.unreadable.push_back(Unreadable{file, added.error().text});
      continue;
    }
    outcome.batch.push_back(file);
    total += file.size;
  }
  outcome.more = next < candidates.size();
  if (outcome.batch.empty()) {
    // Nothing readable: nothing to send, and the step did not end well.
    outcome.kind = Outcome::Kind::unread;
    outcome.error = unreadable_text(outcome.unreadable.size());
    return outcome;
  }
  body.close();
  return send_batch(body, token, timeouts, std::move(outcome));
}

// Logs each unreadable file once until it changes: the loop tries it at every upload, every 20 s
// while the HUD shows tables.
void report_unreadable(Shared& shared, const Outcome& outcome) {
  // With every candidate tried, a file left out of this list was read, or is gone.
  if (outcome.listed && !outcome.more) {
    std::erase_if(shared.unreadable, [&](const auto& entry) {
      return std::ranges::none_of(outcome.unreadable, [&](const Unreadable& u) { return u.file.path == entry.first; });
    });
  }
  for (const auto& file : outcome.batch) shared.unreadable.erase(file.path);
  for (const auto& [file, error] : outcome.unreadable) {
    const FileStamp stamp{file.size, file.mtime};
    const auto [entry, added] = shared.unreadable.try_emplace(file.path, stamp);
    if (!added && entry->second == stamp) continue;
    entry->second = stamp;
    log_error("skipped " + file.path, error);
  }
}

void record(const shell::AppHandle& app, const Outcome& outcome, const SyncClocks& clocks) {
  auto shared = lock_shared(app);
  shared->busy = false;
  report_unreadable(*shared, outcome);
  switch (outcome.kind) {
    case Outcome::Kind::accepted:
      for (const auto& file : outcome.batch)
        shared->sent.insert_or_assign(sent_key(file.path), FileStamp{file.size, file.mtime});
      shared->more_pending = outcome.more;
      shared->last_success = clocks.wall();
      shared->error.reset();
      if (outcome.requested) {
        ++shared->uploads;
        save_state(*shared);
      }
      break;
    case Outcome::Kind::conflict: shared->more_pending = true; break;
    case Outcome::Kind::failed:
      log_error("sync of " + std::to_string(outcome.batch.size()) + " file(s) failed", outcome.error);
      shared->error = outcome.error;
      break;
    case Outcome::Kind::unread: shared->error = outcome.error; break;  // each file is logged once until it changes
  }
}

}  // namespace

std::string unreadable_text(std::size_t files) {
  return std::to_string(files) + (files == 1 ? " file" : " files") + " could not be read";
}

std::string sent_key(const std::string& path) {
  if (text::valid_utf8_prefix(path) == path.size()) return path;
  std::string key;
  text::append_lossy_utf8(key, path);
  return key;
}

std::vector<rooms::HistoryFile> upload_candidates(std::vector<rooms::HistoryFile> files, const SentFiles& sent) {
  std::erase_if(files, [&](const rooms::HistoryFile& file) {
    const auto found = sent.find(sent_key(file.path));
    return found != sent.end() && found->second == FileStamp{file.size, file.mtime};
  });
  std::ranges::stable_sort(files, {}, &rooms::HistoryFile::mtime);
  return files;
}

void upload_step(const shell::AppHandle& app, const SyncClocks& clocks, const net::Timeouts& timeouts,
                 rooms::HistoryListing* listing) {
  {
    auto shared = lock_shared(app);
    const auto interval = upload_interval(app, *shared);
    if (!shared->token || !due(*shared, interval, clocks.monotonic())) return;
  }

  std::optional<std::string> token;
  std::vector<rooms::HistoryFolder> folders;
  SentFiles sent;
  {
    auto shared = lock_shared(app);
    token = shared->token;
    folders = rooms::history_folders(shared->custom);
    sent = shared->sent;
    // Set last, so that a failure to copy cannot leave the step marked busy for good.
    shared->sync_now = false;
    shared->busy = true;
    shared->last_attempt = clocks.monotonic();
  }
  if (!token) {  // signed out between the two holds
    lock_shared(app)->busy = false;
    return;
  }

  Outcome outcome;
  try {
    outcome = upload(folders, listing, std::move(sent), *token, clocks, timeouts);
  } catch (const std::exception& error) {
    // Whatever went wrong, the step ends: busy is cleared and nothing is recorded as sent.
    outcome = failed(error.what(), {});
  }
  record(app, outcome, clocks);
}

}  // namespace selvanite::sync
