#pragma once
// Errors are values: an operation that can fail returns Result<T>, whose error carries the text
// that reaches a log line or a page.
#include <expected>
#include <string>
#include <system_error>
#include <utility>

namespace selvanite {

struct Error {
  std::string text;
};

template <class T = void>
using Result = std::expected<T, Error>;

[[nodiscard]] inline std::unexpected<Error> fail(std::string text) { return std::unexpected(Error{std::move(text)}); }

// What the system says an errno value means ("No such file or directory").
[[nodiscard]] inline std::string errno_text(int error) { return std::generic_category().message(error); }

// The same with its number, for a log line that a bug report quotes: "… (os error 2)".
[[nodiscard]] inline std::string os_error_text(int error) {
  return errno_text(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace selvanite
