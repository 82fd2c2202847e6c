#pragma once
// The attached monitors (XRandR) and their work areas (monitor less the struts of docked bars).
#include <vector>

#include "desktop/desktop.h"
#include "x11/connection.h"

namespace desktop::x11 {

// In XRandR's order. When no monitor carries the primary flag, the one that holds the screen's
// origin is primary (on Windows there is always exactly one, at the origin).
[[nodiscard]] std::vector<Monitor> read_monitors(Connection& connection);

}  // namespace desktop::x11
