#pragma once
// The player's texts for a failed exchange with the web service.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/web_client.h"

namespace selvanite::sync {

// The longest error body that is read for its message.
inline constexpr std::size_t max_error_body = 10 * 1024 * 1024;

// The text for an error status: "Signed out" for 401; else the string member "error" of a JSON
// object body; else "Refused (STATUS)" below 500 and "Quintor unavailable (STATUS)" from 500 on.
// body is the response's bytes (invalid UTF-8 becomes U+FFFD); pass "" when it could not be read.
[[nodiscard]] std::string http_error_text(std::uint16_t status, std::string_view body);

// The same for a response; a body longer than max_error_body counts as unread.
[[nodiscard]] std::string http_error_text(const net::WebResponse& response);

// "Offline (ERROR)": no answer arrived.
[[nodiscard]] std::string offline_text(std::string_view error);

}  // namespace selvanite::sync
