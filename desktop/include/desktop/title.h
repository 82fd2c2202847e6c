#pragma once
// Window titles from the bytes of a text property.
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

enum class TextEncoding : unsigned char { utf8, latin1 };

// The title: the bytes up to the first NUL, as UTF-8 (invalid sequences become U+FFFD) or
// converted from ISO 8859-1; none when that leaves nothing.
[[nodiscard]] std::optional<std::string> title_from(std::string_view bytes, TextEncoding encoding);

}  // namespace desktop
