#pragma once
// Errors are values: an operation that can fail returns Result<T>, whose error carries the text
// that reaches a log line or a page.
#include <expected>
#include <string>
#include <utility>

namespace selvanite {

struct Error {
  std::string text;
};

template <class T = void>
using Result = std::expected<T, Error>;

[[nodiscard]] inline std::unexpected<Error> fail(std::string text) { return std::unexpected(Error{std::move(text)}); }

}  // namespace selvanite
