#include "exchange.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>
#include <span>
#include <string_view>

namespace selvanite::net {
namespace {

bool append_header(curl_slist*& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list, line.c_str());
  if (!grown) return false;
  list = grown;
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// The value of a header line when its name is `name` (ASCII letters in any case).
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
  }
  return trimmed(line.substr(name.size() + 1));
}

std::size_t on_read(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* source = static_cast<BodySource*>(user);
  auto got = source->read(std::span<char>(buffer, size * count));
  return got ? *got : CURL_READFUNC_ABORT;
}

}  // namespace

void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::expected<std::unique_ptr<Exchange>, WebFailure> Exchange::make(const WebRequest& request) {
  if (request.token && !is_header_safe(*request.token)) {
    return failure("the session token holds a line break or another control character");
  }
  if (request.content_type && !is_header_safe(*request.content_type)) {
    return failure("the content type holds a line break or another control character");
  }
  if (!is_header_safe(request.method) || request.method.empty()) {
    return failure("the method holds a line break or another control character");
  }
  init_curl();
  std::unique_ptr<Exchange> exchange(new Exchange());
  exchange->m_easy = curl_easy_init();
  if (!exchange->m_easy) return failure("the HTTP client could not be created");
  CURL* c = exchange->m_easy;

  curl_slist*& headers = exchange->m_headers;
  bool headers_ok = append_header(headers, "Expect:");  // no 100-continue round trip
  if (request.token) headers_ok = headers_ok && append_header(headers, "Authorization: Bearer " + *request.token);
  const bool has_body = request.body || request.source;
  if (has_body && request.content_type) {
    // "Name;" is how libcurl sends a header with an empty value ("Name:" would drop it).
    headers_ok =
        headers_ok && append_header(headers, request.content_type->empty() ? std::string("Content-Type;")
                                                                           : "Content-Type: " + *request.content_type);
  } else {
    headers_ok = headers_ok && append_header(headers, "Content-Type:");  // none of curl's own
  }
  if (!headers_ok) return failure("out of memory");

  exchange->m_limit = request.max_body;
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeouts.connect.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeouts.total.count()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, exchange.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, exchange.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, exchange->m_error);
  curl_easy_setopt(c, CURLOPT_PRIVATE, exchange.get());

  const std::string_view body = request.body.value_or(std::string_view());
  if (request.source) {
    // With the size given, curl sends Content-Length and never chunks.
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.source->size()));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, on_read);
    curl_easy_setopt(c, CURLOPT_READDATA, request.source);
    if (request.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.body || request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());  // never null: null reads stdin
    if (request.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  return exchange;
}

Exchange::~Exchange() {
  if (m_easy) curl_easy_cleanup(m_easy);
  if (m_headers) curl_slist_free_all(m_headers);
}

std::size_t Exchange::on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* self = static_cast<Exchange*>(user);
  const std::size_t bytes = size * count;
  if (self->m_limit && self->m_body.size() + bytes > *self->m_limit) {
    self->m_too_large = true;
    return 0;  // ends the transfer
  }
  self->m_body.append(data, bytes);
  return bytes;
}

std::size_t Exchange::on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* self = static_cast<Exchange*>(user);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) {
    // A new response (after a 1xx, or a redirect not followed): only the last one counts.
    self->m_content_type.reset();
  } else if (auto type = header_value(line, "content-type")) {
    self->m_content_type = std::string(*type);
  } else if (auto length = header_value(line, "content-length")) {
    // Room for the whole body at once: no growth that briefly holds it twice.
    std::uint64_t announced = 0;
    const auto parsed = std::from_chars(length->data(), length->data() + length->size(), announced);
    if (parsed.ec == std::errc() && parsed.ptr == length->data() + length->size()) {
      if (self->m_limit && announced > *self->m_limit) {
        self->m_too_large = true;  // refused before a byte of it is read
        return 0;
      }
      if (announced <= (std::uint64_t{1} << 31)) self->m_body.reserve(static_cast<std::size_t>(announced));
    }
  }
  return bytes;
}

std::expected<WebResponse, WebFailure> Exchange::outcome(CURLcode code) {
  long status = 0;
  curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) {
    std::string text = m_too_large          ? "the response body is larger than " + std::to_string(*m_limit) + " bytes"
                       : m_error[0] != '\0' ? std::string(m_error)
                                            : std::string(curl_easy_strerror(code));
    WebFailure failed{std::move(text), status != 0, static_cast<std::uint16_t>(status)};
    failed.too_large = m_too_large;
    return std::unexpected(std::move(failed));
  }
  WebResponse response;
  response.status = static_cast<std::uint16_t>(status);
  response.content_type = std::move(m_content_type);
  response.body = std::move(m_body);
  return response;
}

}  // namespace selvanite::net
