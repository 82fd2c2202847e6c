#pragma once
// The bounding shape of a toolkit window: where the window exists on the screen at all.
#include <gtk/gtk.h>

#include <vector>

#include "shell/geometry.h"

namespace shell::gtk {

// Shapes the native window to these rectangles (physical pixels from its corner, as the X window
// has them); null: the whole window. Set on the X window itself, not through the toolkit: a
// window the toolkit knows as shaped clips its own drawing to the shape, and a composited web
// view then stops reaching the window's image.
void set_bounding_shape(GdkWindow* window, const std::vector<Bounds>* rects);

}  // namespace shell::gtk
