#include "net/web_client.h"

#include "exchange.h"

namespace selvanite::net {

bool is_header_safe(std::string_view value) {
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

std::expected<WebResponse, WebFailure> send_request(const WebRequest& request) {
  auto exchange = Exchange::make(request);
  if (!exchange) return std::unexpected(std::move(exchange.error()));
  return (*exchange)->outcome(curl_easy_perform((*exchange)->handle()));
}

}  // namespace selvanite::net
