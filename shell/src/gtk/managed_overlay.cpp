#include "gtk/managed_overlay.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <vector>

namespace shell::gtk {

void make_managed_overlay(GtkWindow* window) {
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DOCK);
  // Written again at every map: a manager drops the states of a window that was hidden.
  gtk_window_set_keep_below(window, TRUE);
}

void refuse_focus_offers(GdkWindow* window) {
  if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return;
  Display* display = GDK_WINDOW_XDISPLAY(window);
  const ::Window xid = GDK_WINDOW_XID(window);
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(display, xid, &protocols, &count) == 0) return;
  const Atom take_focus = XInternAtom(display, "WM_TAKE_FOCUS", False);
  std::vector<Atom> kept;
  for (int i = 0; i < count; ++i) {
    if (protocols[i] != take_focus) kept.push_back(protocols[i]);
  }
  XFree(protocols);
  XSetWMProtocols(display, xid, kept.data(), static_cast<int>(kept.size()));
}

}  // namespace shell::gtk
