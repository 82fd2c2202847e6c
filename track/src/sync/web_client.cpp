#include "sync/web_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace selvanite::sync {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Sink {
  std::string body;
  std::optional<std::size_t> limit;
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  if (sink->limit && sink->body.size() + bytes > *sink->limit) {
    sink->too_large = true;
    return 0;  // ends the transfer
  }
  sink->body.append(data, bytes);
  return bytes;
}

void init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool append_header(std::unique_ptr<curl_slist, ListDeleter>& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

std::unexpected<WebFailure> failure(std::string text) {
  return std::unexpected(WebFailure{std::move(text), false, 0});
}

}  // namespace

bool is_header_safe(std::string_view value) {
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

std::expected<WebResponse, WebFailure> send_request(const WebRequest& request) {
  if (request.token && !is_header_safe(*request.token)) {
    return failure("the session token holds a line break or another control character");
  }
  if (request.content_type && !is_header_safe(*request.content_type)) {
    return failure("the content type holds a line break or another control character");
  }
  if (!is_header_safe(request.method) || request.method.empty()) {
    return failure("the method holds a line break or another control character");
  }
  init_once();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return failure("the HTTP client could not be created");
  CURL* c = easy.get();

  std::unique_ptr<curl_slist, ListDeleter> headers;
  bool headers_ok = append_header(headers, "Expect:");  // no 100-continue round trip
  if (request.token)
    headers_ok = headers_ok && append_header(headers, "Authorization: Bearer " + *request.token);
  if (request.body && request.content_type) {
    headers_ok = headers_ok && append_header(headers, "Content-Type: " + *request.content_type);
  } else {
    headers_ok = headers_ok && append_header(headers, "Content-Type:");  // none of curl's own
  }
  if (!headers_ok) return failure("out of memory");

  Sink sink;
  sink.limit = request.max_body;
  char error_text[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeouts.connect.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeouts.total.count()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);

  const std::string_view body = request.body.value_or(std::string_view());
  if (request.body || request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());  // never null: null reads stdin
    if (request.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  const CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) {
    std::string text = sink.too_large
                           ? "the response body is larger than " + std::to_string(*sink.limit) + " bytes"
                       : error_text[0] != '\0' ? std::string(error_text)
                                               : std::string(curl_easy_strerror(code));
    return std::unexpected(WebFailure{std::move(text), status != 0, static_cast<std::uint16_t>(status)});
  }
  WebResponse response;
  response.status = static_cast<std::uint16_t>(status);
  if (char* type = nullptr; curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
    response.content_type = type;
  }
  response.body = std::move(sink.body);
  return response;
}

}  // namespace selvanite::sync
