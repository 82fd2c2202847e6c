#pragma once
// X errors of the toolkit's connection: a window that vanishes between two calls (BadWindow,
// BadDrawable) is a normal event and is ignored; every other error goes to the toolkit's own
// handler, which keeps its error traps working.
namespace shell::gtk {

// Call once, after the toolkit has opened its display.
void install_x_error_handler();

}  // namespace shell::gtk
