// One private X display (Xvfb + openbox) for the whole x11 test binary.
#include "support/x_session.h"

namespace {

[[maybe_unused]] auto* const x_environment = ::testing::AddGlobalTestEnvironment(new selv_test::XEnvironment);

}  // namespace
