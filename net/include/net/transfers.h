#pragma once
// Transfers that run side by side on one I/O thread (libcurl's multi interface): any number may
// wait on a slow service at once, without a thread each, and none waits for another. Each follows
// the request rules of send_request (its own connection, the time-outs counted per transfer).
// For the pages' proxied requests. Safe from any thread.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>

#include "net/web_client.h"

namespace selvanite::net {

using Outcome = std::expected<WebResponse, WebFailure>;
using TransferDone = std::function<void(Outcome)>;

// Starts the request and returns at once. `done` runs exactly once: on the I/O thread when the
// transfer has ended, or at once on the caller's thread when it cannot start. It must only hand
// the outcome on: while it runs, no transfer moves. `keep` is held until then; it owns what the
// request's body views.
void start_transfer(const WebRequest& request, std::shared_ptr<const void> keep, TransferDone done);

// How many transfers are under way.
[[nodiscard]] std::size_t running_transfers();

}  // namespace selvanite::net
