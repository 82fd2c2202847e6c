#pragma once
// A stream over a text that it owns and gives back, piece by piece, the memory of what has been
// read: a page's large answer is not held twice while WebKit hands it over to the page (which
// reads it more slowly than the program can send it).
#include <gio/gio.h>

#include <string>

namespace shell::gtk {

// A new stream (one reference) that reads the text from its start.
[[nodiscard]] GInputStream* text_stream_new(std::string text);

}  // namespace shell::gtk
