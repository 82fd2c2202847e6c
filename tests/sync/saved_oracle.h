#pragma once
// A second, independent reading of "state.json" through the JSON library's event interface, used
// to check the program's own strict reader on many generated files.
#include <optional>
#include <string_view>

#include "sync/state_file.h"

namespace selvanite::testing {

[[nodiscard]] std::optional<sync::Saved> library_reading(std::string_view bytes);

}  // namespace selvanite::testing
