#pragma once
// How the threads of table management reach the window system. An X connection belongs to the
// thread that opened it, so each thread gets a desktop of its own, made at its first use.
#include <functional>
#include <memory>

#include "base/error.h"
#include "desktop/desktop.h"

namespace selvanite::tiles {

using DesktopMaker = std::function<Result<std::shared_ptr<desktop::Desktop>>()>;

// Replaces how desktops are made (the default connects to the X display); each thread makes its
// desktop again at its next use. Tests hand every thread one shared memory desktop.
void set_desktop_maker(DesktopMaker maker);

// The calling thread's desktop; an error when none can be made (no display).
[[nodiscard]] Result<desktop::Desktop*> thread_desktop();

}  // namespace selvanite::tiles
