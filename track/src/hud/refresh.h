#pragma once
// The HUD refresh: each pass finds the hand-history files changed in the last twenty minutes,
// sends the recent text of those that need it (at most twelve) with the HUD definitions to the
// web service's HUD route, keeps the table the service returns for each file, forgets the tables
// of files that are no longer recent, then matches the tables to their windows and keeps the
// overlays in step. While the HUD is off or nobody is signed in, a pass forgets every table and
// closes every overlay instead. Between passes the loop waits 2 s, less when a recent file grows.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "hud/hud_state.h"
#include "net/web_client.h"
#include "rooms/history.h"
#include "rooms/history_listing.h"
#include "shell/app.h"

namespace selvanite::hud {

inline constexpr std::chrono::milliseconds refresh_wait_step{250};
inline constexpr int refresh_wait_steps = 8;
inline constexpr std::uint64_t recent_seconds = 1200;  // a file this old is still recent
inline constexpr std::chrono::seconds reask_age{60};
inline constexpr std::size_t files_per_request = 12;
inline constexpr std::size_t tail_bytes = 196'608;
inline constexpr std::string_view hud_route = "/api/stats/hud";

// The recent text of a hand-history file (none when it cannot be read).
using TailReader = std::function<std::optional<std::string>(const std::string& path, std::size_t bytes)>;

struct RefreshClocks {
  std::function<std::chrono::system_clock::time_point()> wall = [] { return std::chrono::system_clock::now(); };
  std::function<std::chrono::steady_clock::time_point()> steady = [] { return std::chrono::steady_clock::now(); };
};

// One "tables" entry of the HUD request.
struct TableEntry {
  std::string path;  // the file's label
  std::string text;
};

// The HUD request's body: {"huds": the definitions when they are an array, else [], "sizings": [],
// "tables": [{"path", "text"}, ...]}, compact, keys in ascending order.
[[nodiscard]] std::string hud_request_body(const Json& huds, const std::vector<TableEntry>& tables);

// Sends a HUD request: the reply as one JSON value, or the error for the "tables not read" line
// (the URL and the status from 400 on, the client's text, or the JSON reader's).
[[nodiscard]] Result<Json> send_hud_request(const std::optional<std::string>& token, const std::string& body,
                                            const net::Timeouts& timeouts = {});

// The first table object of the reply whose "path" is the label; none when there is none (also
// when the reply is no object or its "tables" no array).
[[nodiscard]] const Json* reply_table(const Json& reply, std::string_view label);

class HudRefresh {
 public:
  explicit HudRefresh(TailReader read_tail, RefreshClocks clocks = {}, net::Timeouts timeouts = {});

  // One pass, the wait before it excluded. The desktop is the refresh thread's own.
  void pass(const shell::AppHandle& app, desktop::Desktop& desktop);

  // The files the last full pass found recent: what the next wait watches.
  [[nodiscard]] const std::vector<rooms::HistoryFile>& recent() const { return m_recent; }

 private:
  TailReader m_read_tail;
  RefreshClocks m_clocks;
  net::Timeouts m_timeouts;
  // However quiet the watch, folders where changes may go unreported are walked every minute.
  rooms::HistoryListing m_listing{std::chrono::seconds(60)};
  std::vector<rooms::HistoryFile> m_recent;
};

// The refresh thread's body: waits, then passes, for ever; a failing pass is logged and the next
// one comes as usual.
void hud_refresh_thread(const shell::AppHandle& app);

}  // namespace selvanite::hud
