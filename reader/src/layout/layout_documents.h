#pragma once
// The layout documents built into the program (generated from reader/assets at build time).
#include <string_view>

namespace selvanite::reader::documents {

[[nodiscard]] std::string_view winamax();
[[nodiscard]] std::string_view ipoker();

}  // namespace selvanite::reader::documents
