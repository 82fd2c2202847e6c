#pragma once
// Which process made a window, as the X server knows it: the X-Resource extension's client ids
// give the process id of a local client as the server sees it, in the host's namespace. A window's
// _NET_WM_PID is the client's own word, which is another number for a client in a PID namespace of
// its own (a sandboxed launcher).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "x11/connection.h"

namespace desktop::x11 {

// Whether the server answers client ids (X-Resource 1.2 or later).
[[nodiscard]] bool has_client_ids(Display* display);

// For each window, in order, the process id of the client that made it; none where the server
// cannot tell (a remote client, a server without the extension, a window gone with its client).
// One round trip, which also waits for everything sent before it.
[[nodiscard]] std::vector<std::optional<std::int32_t>> client_pids(Connection& c,
                                                                   std::span<const xcb_window_t> windows);

}  // namespace desktop::x11
