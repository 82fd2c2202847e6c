#pragma once
// Whether the web views can only draw through Mesa's software renderer, and what the program then
// asks of WebKit: that its pages be painted on the processor.
#include <filesystem>

#include "gtk/app_dirs.h"

namespace shell::gtk {

// True when GL can only be Mesa's software renderer: Mesa is told to render in software
// (LIBGL_ALWAYS_SOFTWARE), or `dri` (the DRM device folder) holds no render node that can be
// opened, so that no graphics driver is there to draw with.
[[nodiscard]] bool gl_in_software(const EnvLookup& env, const std::filesystem::path& dri = "/dev/dri");

// Before any thread or process starts: without a graphics driver, WebKit's pages are painted by
// Skia on the processor (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1) unless the environment already says
// how. Skia's GPU painting on the software renderer costs seconds of processor time to draw a
// dialog the first time (its shaders compiled by the software renderer), and still several times
// what painting on the processor costs afterwards.
void paint_on_processor_without_graphics_driver();

}  // namespace shell::gtk
