// Placeholder until the setup step lands: nothing to prepare yet.
#include "main/setup.h"

namespace selvanite::app {

shell::Result<void> setup(const shell::AppHandle&) { return {}; }

}  // namespace selvanite::app
