#pragma once
// Transfers that run side by side on one I/O thread (libcurl's multi interface): any number may
// wait on a slow service at once, without a thread each, and none waits for another. Each follows
// the request rules of send_request (its own connection, the time-outs counted per transfer).
// For the pages' proxied requests. Safe from any thread.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

#include "net/web_client.h"

namespace selvanite::net {

using Outcome = std::expected<WebResponse, WebFailure>;
using TransferDone = std::function<void(Outcome)>;

// Names a transfer for cancel_transfer; 0 names none.
using TransferId = std::uint64_t;

// Starts the request and returns at once. `done` runs exactly once: on the I/O thread when the
// transfer has ended (or was cancelled), or at once on the caller's thread when it cannot start
// (the id is then 0). It must only hand the outcome on: while it runs, no transfer moves. `keep`
// is held until then; it owns what the request's body views.
TransferId start_transfer(const WebRequest& request, std::shared_ptr<const void> keep, TransferDone done);

// Ends the transfer soon, on the I/O thread, if it has not ended yet: its connection is closed and
// its `done` gets the failure "cancelled". Returns at once; an id that names no transfer under way
// is let be.
void cancel_transfer(TransferId id);

// How many transfers are under way.
[[nodiscard]] std::size_t running_transfers();

}  // namespace selvanite::net
