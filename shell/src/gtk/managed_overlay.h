#pragma once
// An overlay that the window manager manages: for a manager that stacks every window it does not
// manage above all those it does, an overlay that must stay below the windows in front of its
// table is one of its windows, transient for the table, and never takes the keyboard.
#include <gtk/gtk.h>

namespace shell::gtk {

// Before the window is realised: a dock (which the manager neither places nor keeps within the
// screen, so that the overlay's margin may reach past the screen's edge as its table's does),
// kept below, whose layer its table's then lifts it to as a transient.
void make_managed_overlay(GtkWindow* window);

// Once realised: the toolkit offers every top-level window the focus by message
// (WM_TAKE_FOCUS); an overlay offers none, so that no manager hands it the keyboard.
void refuse_focus_offers(GdkWindow* window);

}  // namespace shell::gtk
