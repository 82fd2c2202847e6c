#pragma once
// The request rules shared by every request to the web service: a new client per request, 15 s to
// connect and 300 s for the whole exchange, "Authorization: Bearer TOKEN" when a token is given,
// the body's content type, no User-Agent of its own. Only http and https are spoken, TLS is
// verified, and a header value holding a line break or another control character is refused
// before anything is sent. Blocking: call it from a task or a worker thread, never with a lock of
// the program held.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "net/body_source.h"

namespace selvanite::net {

struct Timeouts {
  std::chrono::milliseconds connect{15'000};
  std::chrono::milliseconds total{300'000};
};

struct WebRequest {
  std::string method;  // "GET", "PUT", "POST", "DELETE"
  std::string url;
  std::optional<std::string> token;
  std::optional<std::string> content_type;  // sent with the body; "" sends the header empty
  std::optional<std::string_view> body;     // none: no body; not owned
  BodySource* source = nullptr;             // instead of body: read while sent; not owned
  Timeouts timeouts;
  // A longer response body ends the exchange as unreadable; none: no limit.
  std::optional<std::size_t> max_body;
};

// An answer of any status.
struct WebResponse {
  std::uint16_t status = 0;
  std::optional<std::string> content_type;  // as received (even empty); none when the response names none
  std::string body;                         // the bytes as received
};

struct WebFailure {
  std::string text;       // the client's description, without the token
  bool answered = false;  // a status arrived, then the body could not be read
  std::uint16_t status = 0;
  bool too_large = false;  // the body went past WebRequest::max_body
};

// A response of any status, or why none (or no whole body) arrived.
[[nodiscard]] std::expected<WebResponse, WebFailure> send_request(const WebRequest& request);

// Whether a text may stand in an HTTP header field: no line break and no other control character
// (a tab is allowed).
[[nodiscard]] bool is_header_safe(std::string_view value);

}  // namespace selvanite::net
