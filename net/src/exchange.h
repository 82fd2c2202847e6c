#pragma once
// One HTTP exchange on one libcurl easy handle, shared by the blocking client and the transfer
// thread: the request rules (time-outs, headers, protocols, TLS) set on the handle, and the
// response (status, the last response's Content-Type as received, the body) gathered as it comes.
#include <curl/curl.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "net/web_client.h"

namespace selvanite::net {

// A request that failed; with the status, when one arrived before the body could be read.
[[nodiscard]] inline std::unexpected<WebFailure> failure(std::string text, long status = 0) {
  return std::unexpected(WebFailure{std::move(text), status != 0, static_cast<std::uint16_t>(status)});
}

class Exchange {
 public:
  // The handle set up for the request, or why the request cannot be made. The request's body is
  // not copied: it must stay until the exchange ends.
  [[nodiscard]] static std::expected<std::unique_ptr<Exchange>, WebFailure> make(const WebRequest& request);

  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange();

  [[nodiscard]] CURL* handle() const { return m_easy; }
  // The outcome once libcurl has ended the transfer with `code`; takes the body over.
  [[nodiscard]] std::expected<WebResponse, WebFailure> outcome(CURLcode code);

 private:
  Exchange() = default;
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user);

  CURL* m_easy = nullptr;
  curl_slist* m_headers = nullptr;
  std::string m_body;
  std::optional<std::size_t> m_limit;
  bool m_too_large = false;
  std::optional<std::string> m_content_type;
  char m_error[CURL_ERROR_SIZE] = {0};
};

// libcurl's global set-up, once per process.
void init_curl();

}  // namespace selvanite::net
