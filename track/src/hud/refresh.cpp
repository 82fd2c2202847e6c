#include "hud/refresh.h"

#include <algorithm>
#include <utility>

#include "base/log.h"
#include "hud/matching.h"
#include "hud/overlays.h"
#include "sync/api_base.h"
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

std::string without_exception_tag(std::string text) {
  // nlohmann's texts begin "[json.exception.parse_error.101] ".
  if (text.starts_with("[json.exception.")) {
    if (const auto end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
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

Result<Json> send_hud_request(const std::optional<std::string>& token, const std::string& body,
                              const net::Timeouts& timeouts) {
  net::WebRequest request;
  request.method = "POST";
  request.url = sync::api_base() + std::string(hud_route);
  request.token = token;
  request.content_type = "application/json";
  request.body = body;
  request.timeouts = timeouts;
  auto response = net::send_request(request);
  if (!response) {
    if (response.error().answered && response.error().status >= 400) {
      return fail(request.url + ": status code " + std::to_string(response.error().status));
    }
    return fail(response.error().text);
  }
  if (response->status >= 400) return fail(request.url + ": status code " + std::to_string(response->status));
  try {
    return Json::parse(response->body);
  } catch (const Json::exception& error) {
    return fail(without_exception_tag(error.what()));
  }
}

const Json* reply_table(const Json& reply, std::string_view label) {
  if (!reply.is_object()) return nullptr;
  const auto tables = reply.find("tables");
  if (tables == reply.end() || !tables->is_array()) return nullptr;
  for (const Json& table : *tables) {
    if (!table.is_object()) continue;
    const auto path = table.find("path");
    if (path != table.end() && path->is_string() && path->get_ref<const std::string&>() == label) return &table;
  }
  return nullptr;
}

HudRefresh::HudRefresh(TailReader read_tail, RefreshClocks clocks, net::Timeouts timeouts)
    : m_read_tail(std::move(read_tail)), m_clocks(std::move(clocks)), m_timeouts(timeouts) {}

void HudRefresh::pass(const shell::AppHandle& app, desktop::Desktop& desktop) {
  const Session now_session = session(app);
  if (!now_session.on || !now_session.token) {
    close_all_overlays(app);
    return;
  }

  const std::uint64_t now = unix_seconds(m_clocks.wall());
  m_recent = recent_of(m_listing.files(folders_of(app)), now);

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

  if (!picked.empty()) {
    std::vector<TableEntry> entries;
    for (const rooms::HistoryFile& file : picked) {
      if (auto text = m_read_tail(file.path, tail_bytes)) entries.push_back(TableEntry{file.label, std::move(*text)});
    }
    auto reply = send_hud_request(now_session.token, hud_request_body(huds, entries), m_timeouts);
    if (!reply) {
      log_error("HUD: tables not read", reply.error());
    } else {
      auto hud = lock_hud(app);
      const Instant stored = m_clocks.steady();
      for (const rooms::HistoryFile& file : picked) {
        if (const Json* table = reply_table(*reply, file.label)) {
          hud->tables.insert_or_assign(file.label, CachedTable{*table, file.size, file.mtime, stored});
        }
      }
    }
  }

  {
    auto hud = lock_hud(app);
    std::erase_if(hud->tables, [&](const auto& entry) {
      return std::none_of(m_recent.begin(), m_recent.end(),
                          [&](const rooms::HistoryFile& file) { return file.label == entry.first; });
    });
  }

  std::vector<std::string> picked_labels;
  picked_labels.reserve(picked.size());
  for (const rooms::HistoryFile& file : picked) picked_labels.push_back(file.label);
  update_overlays(app, desktop, match_tables(app, desktop), picked_labels);
}

}  // namespace selvanite::hud
