#pragma once
// The invoke key: proof that a page request comes through the bridge the shell injected.
#include <string>
#include <string_view>

#include "base/error.h"

namespace shell::gtk {

// 16 bytes of the system's random source, Z85-encoded (20 characters).
[[nodiscard]] selvanite::Result<std::string> make_invoke_key();

// Compares in time independent of where the texts first differ.
[[nodiscard]] bool keys_equal(std::string_view expected, std::string_view given);

}  // namespace shell::gtk
