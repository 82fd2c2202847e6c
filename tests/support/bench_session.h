#pragma once
// The main() of the benchmarks that drive the program on one private X session (Xvfb + openbox):
// linked in, it starts the session, points DISPLAY at it, runs the benchmarks asked for, then ends
// the session.
#include "support/x_session.h"

namespace selv_test {

// The session of this benchmark run, up before the first benchmark starts.
[[nodiscard]] XSession& bench_session();

}  // namespace selv_test
