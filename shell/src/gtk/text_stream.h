#pragma once
// A stream over a text that it owns and gives back, piece by piece, the memory of what has been
// read: a page's large answer is not held twice while WebKit hands it over to the page (which
// reads it more slowly than the program can send it).
#include <gio/gio.h>

#include <cstddef>
#include <string>

namespace shell::gtk {

// The most one read hands out. WebKit reads a scheme's answer 8 KiB at a time and sends each
// read to the page's process as one message; a message of more than 4 KiB goes through a shared
// memory region made, mapped and unmapped for it alone, which costs several times what the
// bytes do. Pieces this size stay within the message itself.
inline constexpr std::size_t text_stream_piece = 3968;

// A new stream (one reference) that reads the text from its start. It is pollable: a read never
// waits, so WebKit's asynchronous reads are answered on its own thread rather than each on a
// worker thread and back.
[[nodiscard]] GInputStream* text_stream_new(std::string text);

}  // namespace shell::gtk
