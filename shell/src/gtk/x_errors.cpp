#include "gtk/x_errors.h"

#include <X11/Xlib.h>

namespace shell::gtk {
namespace {

XErrorHandler previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}  // namespace

void install_x_error_handler() {
  XErrorHandler replaced = XSetErrorHandler(on_x_error);
  if (replaced != on_x_error) previous_handler = replaced;
}

}  // namespace shell::gtk
