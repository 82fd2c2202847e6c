#include "net/fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>
#include <utility>

#include "exchange.h"

namespace selvanite::net {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// What one attempt saw of the response it got, and where the body stands.
struct Attempt {
  CURL* easy = nullptr;
  MemoryFile* body = nullptr;
  std::size_t max_body = 0;
  bool ranged = false;  // the request asked for the rest from body->size()

  // Headers of the response being read (a redirect or an interim response resets them).
  std::string etag;
  std::string last_modified;
  std::optional<std::uint64_t> range_start;

  // The stall watch: when the count of received bytes last changed.
  std::optional<std::chrono::seconds> stall;
  curl_off_t received = -1;
  Clock::time_point last_progress;
  bool stalled = false;

  bool body_started = false;  // the first byte of the final response has arrived
  bool refused_status = false;
  bool too_large = false;
  bool range_mismatch = false;
  std::optional<std::string> store_failure;  // the body could not be kept
};

bool is_success(long status) { return status >= 200 && status <= 299; }

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// "bytes START-END/SIZE": START.
std::optional<std::uint64_t> content_range_start(std::string_view value) {
  if (!starts_with_nocase(value, "bytes ")) return std::nullopt;
  value.remove_prefix(6);
  std::uint64_t start = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), start);
  if (error != std::errc() || end == value.data() || end == value.data() + value.size() || *end != '-') {
    return std::nullopt;
  }
  return start;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* attempt = static_cast<Attempt*>(user);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) {
    attempt->etag.clear();
    attempt->last_modified.clear();
    attempt->range_start.reset();
  } else if (starts_with_nocase(line, "etag:")) {
    attempt->etag = trim(line.substr(5));
  } else if (starts_with_nocase(line, "last-modified:")) {
    attempt->last_modified = trim(line.substr(14));
  } else if (starts_with_nocase(line, "content-range:")) {
    attempt->range_start = content_range_start(trim(line.substr(14)));
  }
  return bytes;
}

// Decides on the first byte of the final response whether its body is wanted, and makes room for
// all of it at once so that the bytes are never moved while they stream in.
bool begin_body(Attempt& attempt) {
  long status = 0;
  curl_easy_getinfo(attempt.easy, CURLINFO_RESPONSE_CODE, &status);
  if (!is_success(status)) {
    attempt.refused_status = true;
    return false;
  }
  if (attempt.ranged) {
    if (status == 206) {
      if (attempt.range_start != attempt.body->size()) {
        attempt.range_mismatch = true;
        return false;
      }
    } else if (auto cleared = attempt.body->clear(); !cleared) {  // the whole body again: it starts over
      attempt.store_failure = cleared.error().text;
      return false;
    }
  }
  curl_off_t length = -1;
  curl_easy_getinfo(attempt.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0 && static_cast<std::uint64_t>(length) > attempt.max_body - attempt.body->size()) {
    attempt.too_large = true;
    return false;
  }
  return true;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* attempt = static_cast<Attempt*>(user);
  const std::size_t bytes = size * count;
  if (!attempt->body_started) {
    attempt->body_started = true;
    if (!begin_body(*attempt)) return 0;  // ends the transfer
  }
  if (bytes > attempt->max_body - attempt->body->size()) {
    attempt->too_large = true;
    return 0;
  }
  if (auto kept = attempt->body->append({reinterpret_cast<const std::uint8_t*>(data), bytes}); !kept) {
    attempt->store_failure = kept.error().text;
    return 0;
  }
  return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* attempt = static_cast<Attempt*>(user);
  if (!attempt->stall) return 0;
  const Clock::time_point now = Clock::now();
  if (received != attempt->received) {
    attempt->received = received;
    attempt->last_progress = now;
  } else if (now - attempt->last_progress >= *attempt->stall) {
    attempt->stalled = true;
    return 1;  // ends the transfer
  }
  return 0;
}

void init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool append_header(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

// A body cut off mid-way: the connection broke after the body had begun.
bool cut_off(CURLcode code) {
  return code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR || code == CURLE_HTTP2_STREAM || code == CURLE_HTTP2;
}

// The If-Range value that lets the rest be asked for: a strong ETag, else Last-Modified.
std::optional<std::string> validator(const Attempt& attempt) {
  if (!attempt.etag.empty() && !attempt.etag.starts_with("W/")) return attempt.etag;
  if (!attempt.last_modified.empty()) return attempt.last_modified;
  return std::nullopt;
}

std::string seconds_text(std::chrono::milliseconds duration) {
  const auto ms = duration.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

}  // namespace

std::expected<Fetched, WebFailure> fetch(const FetchRequest& request) {
  for (const std::string* value : {&request.accept, &request.user_agent}) {
    if (!is_header_safe(*value)) return failure("a header holds a line break or another control character");
  }
  init_once();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return failure("the HTTP client could not be created");
  CURL* c = easy.get();

  MemoryFile body;
  Attempt attempt;
  attempt.easy = c;
  attempt.body = &body;
  attempt.max_body = request.limits.max_body;
  char error_text[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.limits.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(request.limits.max_redirects));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.limits.connect.count()));
  attempt.stall = request.limits.stall;
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &attempt);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 2L * 1024L * 1024L);  // fewer, larger pieces into memory
  curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &attempt);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &attempt);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);

  const Clock::time_point deadline = Clock::now() + request.limits.total;
  int resumes_left = request.limits.max_resumes;
  for (;;) {
    HeaderList headers;
    bool headers_ok = append_header(headers, "Accept: " + request.accept);
    std::string range;
    if (const auto guard = attempt.ranged ? validator(attempt) : std::nullopt; guard) {
      range = std::to_string(body.size()) + "-";
      headers_ok = headers_ok && append_header(headers, "If-Range: " + *guard);
    } else {
      attempt.ranged = false;
      if (auto cleared = body.clear(); !cleared) return failure(cleared.error().text);
    }
    if (!headers_ok) return failure("out of memory");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_RANGE, range.empty() ? nullptr : range.c_str());

    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return failure("the transfer took longer than " + seconds_text(request.limits.total));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));

    attempt.body_started = false;
    attempt.refused_status = attempt.too_large = attempt.range_mismatch = attempt.stalled = false;
    attempt.store_failure.reset();
    attempt.received = -1;
    attempt.last_progress = Clock::now();
    error_text[0] = '\0';
    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

    if (attempt.refused_status || (code == CURLE_OK && !is_success(status))) {
      return Fetched{static_cast<std::uint16_t>(status), {}};
    }
    if (code == CURLE_OK) return Fetched{static_cast<std::uint16_t>(status), std::move(body)};
    if (attempt.too_large) {
      return failure("the response is larger than " + std::to_string(request.limits.max_body) + " bytes", status);
    }
    if (attempt.store_failure) return failure(*attempt.store_failure, status);
    if (attempt.range_mismatch) {
      return failure("the server sent another part of the file than the one asked for", status);
    }
    if (cut_off(code) && attempt.body_started && resumes_left > 0) {
      --resumes_left;
      attempt.ranged = true;  // the next round asks for the rest, or starts over without a validator
      continue;
    }
    if (attempt.stalled) {
      return failure("no data arrived for " + std::to_string(request.limits.stall->count()) + " s", status);
    }
    const std::string_view curl_text = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    if (code == CURLE_OPERATION_TIMEDOUT && curl_text.starts_with("Operation timed out")) {
      return failure("the transfer took longer than " + seconds_text(request.limits.total), status);
    }
    return failure(std::string(curl_text), status);
  }
}

std::string_view reason_phrase(std::uint16_t status) {
  static constexpr std::array<std::pair<std::uint16_t, std::string_view>, 62> phrases{{
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
      {425, "Too Early"},
  }};
  const auto* found = std::find_if(phrases.begin(), phrases.end(), [&](const auto& p) { return p.first == status; });
  return found == phrases.end() ? std::string_view() : found->second;
}

}  // namespace selvanite::net
