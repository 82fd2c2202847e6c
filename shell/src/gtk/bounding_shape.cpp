#include "gtk/bounding_shape.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace shell::gtk {
namespace {

template <typename T>
T clamped(std::int64_t value) {
  return static_cast<T>(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

void set_bounding_shape(GdkWindow* window, const std::vector<Bounds>* rects) {
  if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return;
  GdkDisplay* display = gdk_window_get_display(window);
  ::Display* x = GDK_DISPLAY_XDISPLAY(display);
  const ::Window id = GDK_WINDOW_XID(window);
  gdk_x11_display_error_trap_push(display);
  if (rects == nullptr) {
    XShapeCombineMask(x, id, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    std::vector<XRectangle> shape;
    for (const Bounds& r : *rects) {
      if (r.width <= 0 || r.height <= 0) continue;
      shape.push_back({clamped<short>(r.x), clamped<short>(r.y), clamped<unsigned short>(r.width),
                       clamped<unsigned short>(r.height)});
    }
    XShapeCombineRectangles(x, id, ShapeBounding, 0, 0, shape.data(), static_cast<int>(shape.size()), ShapeSet,
                            Unsorted);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace shell::gtk
