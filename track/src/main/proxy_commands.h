#pragma once
// api_fetch and api_upload: the pages' requests to the web service. Each runs as a task on the
// shell's pool (never on the event-loop thread) and answers there with the reply or the error text.
#include "shell/command.h"
#include "sync/web_client.h"

namespace selvanite::app {

// The task bodies: decode, check, send and answer. The request is taken over.
void api_fetch_task(shell::CommandRequest& request, const sync::Timeouts& timeouts = {});
void api_upload_task(shell::CommandRequest& request, const sync::Timeouts& timeouts = {});

}  // namespace selvanite::app
