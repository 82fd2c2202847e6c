#pragma once
// The HUD request on its way to the web service. It travels on the transfer thread
// (net/transfers.h), so the refresh loop goes on matching tables and keeping overlays while the
// service takes its time, and collects the answer in a later pass. A descriptor turns readable
// when the answer has come, so that the loop's wait can end at once. Dropped before its answer
// (the HUD switched off, a sign-out), it ends, so that it holds no connection to the service. An answer longer than its
// bound (max_reply_bytes) is cut off while it arrives.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "hud/hud_reply.h"
#include "hud/hud_state.h"
#include "net/transfers.h"

namespace selvanite::hud {

inline constexpr std::string_view hud_route = "/api/stats/hud";

class HudRequest {
 public:
  // POSTs the body (a HUD request) with the token to the HUD route and returns at once. An answer
  // longer than max_reply bytes ends the exchange.
  [[nodiscard]] static std::unique_ptr<HudRequest> start(const std::optional<std::string>& token, std::string body,
                                                         const net::Timeouts& timeouts,
                                                         std::size_t max_reply = max_reply_bytes);
  HudRequest(const HudRequest&) = delete;
  HudRequest& operator=(const HudRequest&) = delete;
  // Dropping a request under way ends it: its connection is closed, its answer never read.
  ~HudRequest();

  // Readable (for poll) once the answer has come; stays so until the request is dropped.
  [[nodiscard]] int ready_fd() const;
  // The answer once it has come (given once); none while the request is under way.
  [[nodiscard]] std::optional<net::Outcome> take();
  [[nodiscard]] const std::string& url() const { return m_url; }

 private:
  struct Slot;
  HudRequest(std::string url, std::shared_ptr<Slot> slot) : m_url(std::move(url)), m_slot(std::move(slot)) {}

  std::string m_url;
  std::shared_ptr<Slot> m_slot;
  net::TransferId m_transfer = 0;
};

// The tables that an answer gives for the labels (read_hud_reply, its tree held to max_reply), or
// the error for the "tables not read" line: the URL and the status for a status other than 2xx,
// the bound for an answer cut off, the client's text for a transport failure, the reader's for an
// answer it refuses.
[[nodiscard]] Result<std::map<std::string, Json>> answered_tables(net::Outcome outcome, const std::string& url,
                                                                  const std::vector<std::string>& labels,
                                                                  std::size_t max_reply = max_reply_bytes);

}  // namespace selvanite::hud
