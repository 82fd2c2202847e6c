#pragma once
// Where the pop tests' clock starts: far enough from zero that "a second ago" is an instant too.
#include <chrono>

#include "tiles/shared_values.h"

namespace selvanite::pop {

inline const tiles::Instant t0 = tiles::Clock::time_point{} + std::chrono::seconds{1000};

}  // namespace selvanite::pop
