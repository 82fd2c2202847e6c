#include "hud/refresh.h"

#include <algorithm>
#include <utility>

#include "base/log.h"
#include "hud/hud_request.h"
#include "hud/matching.h"
#include "hud/overlays.h"
#include "sync/shared.h"

namespace selvanite::hud {
namespace {

using Instant = std::chrono::steady_clock::time_point;

struct Session {
  bool on = false;
  std::optional<std::string> token;
};

Session session(const shell::AppHandle& app) {
  Session s;
  s.on = lock_hud(app)->on;
  s.token = sync::lock_shared(app)->token;
  return s;
}

// Whole UNIX seconds; 0 before 1970.
std::uint64_t unix_seconds(std::chrono::system_clock::time_point at) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

std::vector<rooms::HistoryFolder> folders_of(const shell::AppHandle& app) {
  auto shared = sync::lock_shared(app);
  return rooms::history_folders(shared->custom);
}

std::vector<rooms::HistoryFile> recent_of(const std::vector<rooms::HistoryFile>& files, std::uint64_t now) {
  std::vector<rooms::HistoryFile> recent;
  for (const rooms::HistoryFile& file : files) {
    const std::uint64_t age = file.mtime > now ? 0 : now - file.mtime;
    // A clock before 1970 cannot tell: every file counts.
    if (now == 0 || age <= recent_seconds) recent.push_back(file);
  }
  return recent;
}

bool needs_asking(const HudState& hud, const rooms::HistoryFile& file, Instant now) {
  const auto cached = hud.tables.find(file.label);
  if (cached == hud.tables.end()) return true;
  const CachedTable& entry = cached->second;
  return entry.size != file.size || entry.mtime != file.mtime ||
         std::chrono::duration_cast<std::chrono::seconds>(now - entry.parsed_at) >= reask_age;
}

}  // namespace

std::string hud_request_body(const Json& huds, const std::vector<TableEntry>& tables) {
  Json entries = Json::array();
  for (const TableEntry& table : tables) {
    Json entry = Json::object();
    entry["path"] = table.path;
    entry["text"] = table.text;
    entries.push_back(std::move(entry));
  }
  Json body = Json::object();
  body["huds"] = huds.is_array() ? huds : Json::array();
  body["sizings"] = Json::array();
  body["tables"] = std::move(entries);
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct HudRefresh::Out {
  std::unique_ptr<HudRequest> request;
  std::vector<rooms::HistoryFile> picked;  // as walked when they were picked
};

HudRefresh::HudRefresh(TailReader read_tail, RefreshClocks clocks, net::Timeouts timeouts)
    : m_read_tail(std::move(read_tail)), m_clocks(std::move(clocks)), m_timeouts(timeouts) {}

HudRefresh::~HudRefresh() = default;

std::optional<int> HudRefresh::answer_fd() const {
  if (!m_out) return std::nullopt;
  return m_out->request->ready_fd();
}

void HudRefresh::pass(const shell::AppHandle& app, desktop::Desktop& desktop) {
  const Session now_session = session(app);
  if (!now_session.on || !now_session.token) {
    // What a request under way brings back belongs to the session that asked.
    m_out.reset();
    close_all_overlays(app);
    return;
  }

  const std::uint64_t now = unix_seconds(m_clocks.wall());
  m_recent = recent_of(m_listing.files(folders_of(app)), now);

  // The files whose answer came in this pass: their overlays get it.
  std::vector<std::string> answered;
  if (!m_out) {
    ask(app, now_session.token);
  } else if (auto answer = m_out->request->take()) {
    const std::unique_ptr<Out> out = std::move(m_out);
    answered = store(app, *out, std::move(*answer));
  }

  {
    auto hud = lock_hud(app);
    std::erase_if(hud->tables, [&](const auto& entry) {
      return std::none_of(m_recent.begin(), m_recent.end(),
                          [&](const rooms::HistoryFile& file) { return file.label == entry.first; });
    });
  }

  update_overlays(app, desktop, match_tables(app, desktop), answered);
}

void HudRefresh::ask(const shell::AppHandle& app, const std::optional<std::string>& token) {
  std::vector<rooms::HistoryFile> picked;
  Json huds;
  {
    auto hud = lock_hud(app);
    const bool force = std::exchange(hud->refresh_now, false);
    const Instant now = m_clocks.steady();
    for (const rooms::HistoryFile& file : m_recent) {
      if (picked.size() == files_per_request) break;
      if (force || needs_asking(*hud, file, now)) picked.push_back(file);
    }
    huds = hud->huds;
  }
  if (picked.empty()) return;

  std::vector<TableEntry> entries;
  for (const rooms::HistoryFile& file : picked) {
    if (auto text = m_read_tail(file.path, tail_bytes)) entries.push_back(TableEntry{file.label, std::move(*text)});
  }
  auto request = HudRequest::start(token, hud_request_body(huds, entries), m_timeouts);
  m_out = std::make_unique<Out>(Out{std::move(request), std::move(picked)});
}

std::vector<std::string> HudRefresh::store(const shell::AppHandle& app, Out& out, net::Outcome answer) {
  std::vector<std::string> labels;
  labels.reserve(out.picked.size());
  for (const rooms::HistoryFile& file : out.picked) labels.push_back(file.label);
  auto tables = answered_tables(std::move(answer), out.request->url(), labels);
  if (!tables) {
    log_error("HUD: tables not read", tables.error());
    return labels;
  }
  auto hud = lock_hud(app);
  const Instant stored = m_clocks.steady();
  for (const rooms::HistoryFile& file : out.picked) {
    if (auto table = tables->find(file.label); table != tables->end()) {
      hud->tables.insert_or_assign(file.label, CachedTable{std::move(table->second), file.size, file.mtime, stored});
    }
  }
  return labels;
}

}  // namespace selvanite::hud
