#include "sync/web_errors.h"

#include <nlohmann/json.hpp>

#include "base/text.h"

namespace selvanite::sync {

std::string http_error_text(std::uint16_t status, std::string_view body) {
  if (status == 401) return "Signed out";
  const std::string text = text::lossy_utf8(body);
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_object()) {
    if (const auto error = parsed.find("error"); error != parsed.end() && error->is_string()) {
      return error->get<std::string>();
    }
  }
  const std::string code = std::to_string(status);
  return status < 500 ? "Refused (" + code + ")" : "Quintor unavailable (" + code + ")";
}

std::string http_error_text(const net::WebResponse& response) {
  if (response.body.size() > max_error_body) return http_error_text(response.status, "");
  return http_error_text(response.status, response.body);
}

std::string offline_text(std::string_view error) { return "Offline (" + std::string(error) + ")"; }

}  // namespace selvanite::sync
