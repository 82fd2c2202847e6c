#pragma once
// The page proxy: the pages reach the web service only through api_fetch (text bodies) and
// api_upload (raw bytes). Each request is checked against the route list, the traversal rules and
// the four methods, gets the session token, goes to the API base and comes back as an ApiReply,
// error statuses included. Nothing leaves the machine for a refused request.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "shell/app.h"
#include "shell/command.h"
#include "sync/web_client.h"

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
  std::string content_type;  // "application/json" when the response names none
  std::string body;          // the whole response body, valid UTF-8
};

// Checks, sends and answers one request (blocking). The error texts: "PATH: not a route Selvanite
// reads", "METHOD PATH: method not sent", "METHOD PATH: ERROR" for a failed exchange (a request that
// got no response is also logged, without the token).
[[nodiscard]] Result<ApiReply> proxy_request(const shell::AppHandle& app, const ApiRequest& request,
                                             const Timeouts& timeouts = {});

// {"status":N,"content_type":"...","body":"..."}
[[nodiscard]] std::string serialize_api_reply(const ApiReply& reply);

// The request of an api_upload call: its raw body and the headers x-method, x-path, content-type
// and optionally x-token (a header counts only when it is printable ASCII or tabs). Takes the
// bytes over.
[[nodiscard]] Result<ApiRequest> upload_request(shell::CommandBody&& body,
                                                const std::map<std::string, std::string>& headers);

}  // namespace selvanite::sync
