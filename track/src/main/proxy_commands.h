#pragma once
// api_fetch and api_upload: the pages' requests to the web service. Each runs as a task on the
// shell's pool (never on the event-loop thread) that checks the call and starts the request on the
// transfer thread; a later task answers with the reply or the error text.
#include "net/web_client.h"
#include "shell/command.h"

namespace selvanite::app {

// The task bodies: decode, check and send; the answer comes from a task of its own. The request
// is taken over.
void api_fetch_task(shell::CommandRequest& request, const net::Timeouts& timeouts = {});
void api_upload_task(shell::CommandRequest& request, const net::Timeouts& timeouts = {});

}  // namespace selvanite::app
