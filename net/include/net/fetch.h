#pragma once
// Downloads of the updater: a GET that follows a few redirects, streams the body into memory under
// a size cap (checked against Content-Length before the body and again while it streams), ends a
// transfer that stalls or runs too long, and continues a cut-off body with a Range request guarded
// by If-Range. Only http and https are spoken, TLS is verified. Blocking: call it from a worker
// thread or a task, never with a lock of the program held.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/memory_file.h"
#include "net/web_client.h"

namespace selvanite::net {

struct FetchLimits {
  std::chrono::milliseconds connect{15'000};
  std::chrono::milliseconds total{300'000};     // the whole exchange, resumes included
  std::optional<std::chrono::seconds> stall;    // ends the transfer when no byte arrives this long
  std::size_t max_body = std::size_t{1} << 20;  // a longer body ends the transfer
  int max_redirects = 5;
  // How often a body cut off mid-way is continued. With a validator (ETag or Last-Modified) the
  // request asks for the rest by Range with If-Range; without one, or when the server answers 200
  // instead of 206, the body starts over.
  int max_resumes = 0;
};

struct FetchRequest {
  std::string url;
  std::string accept;      // the Accept header
  std::string user_agent;  // the User-Agent header
  FetchLimits limits;
};

// The final response's status; its body only for a status from 200 to 299 (other bodies are not
// read), held in an in-memory file so that it can be moved on and written out without copies.
struct Fetched {
  std::uint16_t status = 0;
  MemoryFile body;
};

[[nodiscard]] std::expected<Fetched, WebFailure> fetch(const FetchRequest& request);

// The standard reason phrase of an HTTP status ("Not Found" for 404); "" for an unknown code.
[[nodiscard]] std::string_view reason_phrase(std::uint16_t status);

}  // namespace selvanite::net
