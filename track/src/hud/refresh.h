#pragma once
// The HUD refresh: each pass finds the hand-history files changed in the last twenty minutes,
// sends the recent text of those that need it (at most twelve) with the HUD definitions to the
// web service's HUD route, keeps the table the service returns for each file, forgets the tables
// of files that are no longer recent, then matches the tables to their windows and keeps the
// overlays in step. While the HUD is off or nobody is signed in, a pass forgets every table and
// closes every overlay instead. Between passes the loop waits 2 s, less when a recent file grows
// or an answer comes.
//
// The request never holds a pass up: a pass sends it and goes on with the tables it has, and the
// answer is stored by the first pass after it came (which sends none). One request is out at a
// time, so a stalled service is asked nothing more until it answers or the request times out,
// while tables and overlays keep up with the windows meanwhile. A pass that finds the HUD off or
// nobody signed in ends the request under way.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "hud/hud_reply.h"
#include "hud/hud_state.h"
#include "net/transfers.h"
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

class HudRequest;

class HudRefresh {
 public:
  // An answer longer than max_reply bytes, or whose tables would take more in memory, is refused.
  explicit HudRefresh(TailReader read_tail, RefreshClocks clocks = {}, net::Timeouts timeouts = {},
                      std::size_t max_reply = max_reply_bytes);
  HudRefresh(const HudRefresh&) = delete;
  HudRefresh& operator=(const HudRefresh&) = delete;
  ~HudRefresh();

  // One pass, the wait before it excluded. The desktop is the refresh thread's own.
  void pass(const shell::AppHandle& app, desktop::Desktop& desktop);

  // The files the last full pass found recent: what the next wait watches.
  [[nodiscard]] const std::vector<rooms::HistoryFile>& recent() const { return m_recent; }
  // While a request is out: a descriptor that turns readable when its answer has come.
  [[nodiscard]] std::optional<int> answer_fd() const;

 private:
  struct Out;
  // Stores what the answer gives; the labels that were asked.
  std::vector<std::string> store(const shell::AppHandle& app, Out& out, net::Outcome answer);
  // Picks the files to ask about and sends their request, if any.
  void ask(const shell::AppHandle& app, const std::optional<std::string>& token);

  TailReader m_read_tail;
  RefreshClocks m_clocks;
  net::Timeouts m_timeouts;
  std::size_t m_max_reply;
  std::unique_ptr<Out> m_out;  // the request under way
  // However quiet the watch, folders where changes may go unreported are walked every minute.
  rooms::HistoryListing m_listing{std::chrono::seconds(60)};
  std::vector<rooms::HistoryFile> m_recent;
};

// The refresh thread's body: waits, then passes, for ever; a failing pass is logged and the next
// one comes as usual.
void hud_refresh_thread(const shell::AppHandle& app);

}  // namespace selvanite::hud
