#pragma once
// The page proxy: the pages reach the web service only through api_fetch (text bodies) and
// api_upload (raw bytes). Each request is checked against the route list, the traversal rules and
// the four methods, gets the session token, goes to the API base and comes back as an ApiReply,
// error statuses included. Nothing leaves the machine for a refused request.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "net/transfers.h"
#include "net/web_client.h"
#include "shell/app.h"
#include "shell/command.h"

namespace selvanite::sync {

struct TextBody {
  std::string text;  // always sent as application/json
};
struct RawBody {
  std::string content_type;
  std::vector<std::uint8_t> bytes;
};
using ApiBody = std::variant<std::monostate, TextBody, RawBody>;

struct ApiRequest {
  std::string method;  // exactly as given
  std::string path;    // path and query below the API base, exactly as given
  ApiBody body;
  std::optional<std::string> token;  // none: the session token of the sync state
};

struct ApiReply {
  std::uint16_t status = 0;
  std::string content_type;  // as received, even empty; "application/json" when the response names none
  std::string body;          // the whole response body, valid UTF-8 (U+0000 included), without a byte order mark
};

// A longer reply is refused ("METHOD PATH: the reply is too large"): the page could not hold it.
inline constexpr std::size_t max_reply_size = std::size_t{512} << 20;

// What came back for one request, before it becomes a reply. Making it one checks the whole body
// as text, work for the receiver's thread rather than the transfer thread.
class ProxyOutcome {
 public:
  ProxyOutcome(std::string prefix, Error refusal);
  ProxyOutcome(std::string prefix, net::Outcome outcome);

  // The reply, or the error text: "PATH: not a route Selvanite reads", "METHOD PATH: method not
  // sent", "METHOD PATH: the reply is too large", "METHOD PATH: ERROR" for a failed exchange (one
  // that got no response is also logged, without the token).
  [[nodiscard]] Result<ApiReply> reply() &&;

 private:
  std::string m_prefix;  // "METHOD PATH"
  std::variant<Error, net::Outcome> m_result;
};

// Checks the request and starts it on the transfer thread, then returns: no thread waits for
// the answer, so any number may be under way at once. `done` runs once, on the transfer thread
// (a refused request: at once, on the caller's); it must only hand the outcome on.
void start_proxy_request(const shell::AppHandle& app, ApiRequest request, const net::Timeouts& timeouts,
                         std::function<void(ProxyOutcome)> done);

// The same, waiting for the reply (blocking).
[[nodiscard]] Result<ApiReply> proxy_request(const shell::AppHandle& app, ApiRequest request,
                                             const net::Timeouts& timeouts = {});

// {"status":N,"content_type":"...","body":"..."}
[[nodiscard]] std::string serialize_api_reply(const ApiReply& reply);
// The same object without its body: {"status":N,"content_type":"..."}.
[[nodiscard]] std::string api_reply_head(const ApiReply& reply);

// The request of an api_upload call: its raw body and the headers x-method, x-path, content-type
// and optionally x-token (a header counts only when it is printable ASCII or tabs). Takes the
// bytes over.
[[nodiscard]] Result<ApiRequest> upload_request(shell::CommandBody&& body,
                                                const std::map<std::string, std::string>& headers);

}  // namespace selvanite::sync
