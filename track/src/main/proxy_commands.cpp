#include "main/proxy_commands.h"

#include <memory>

#include "main/arguments.h"
#include "sync/proxy.h"

namespace selvanite::app {
namespace {

// The body goes apart from the rest: the page bridge hands a large one over without building it
// into one script value.
void answer(shell::Responder& responder, Result<sync::ApiReply> reply) {
  if (!reply) return responder.reject(reply.error().text);
  std::string head = sync::api_reply_head(*reply);
  responder.answer_with_text(std::move(head), "body", std::move(reply->body));
}

Result<sync::ApiRequest> fetch_request(const shell::CommandRequest& request) {
  const Arguments args(request.name, request.body);
  auto method = args.text("method");
  if (!method) return std::unexpected(method.error());
  auto path = args.text("path");
  if (!path) return std::unexpected(path.error());
  auto body = args.optional_text("body");
  if (!body) return std::unexpected(body.error());
  auto token = args.optional_text("token");
  if (!token) return std::unexpected(token.error());
  sync::ApiRequest api;
  api.method = std::move(*method);
  api.path = std::move(*path);
  if (*body) api.body = sync::TextBody{std::move(**body)};
  api.token = std::move(*token);
  return api;
}

// Sends the request and returns; the reply is made and answered by a new task of the pool, so no
// worker waits for the web service and the transfer thread only hands the outcome over.
void send(shell::CommandRequest& request, sync::ApiRequest api, const net::Timeouts& timeouts) {
  auto responder = std::make_shared<shell::Responder>(std::move(request.responder));
  const shell::AppHandle app = request.app;
  sync::start_proxy_request(app, std::move(api), timeouts, [app, responder](sync::ProxyOutcome outcome) {
    auto waiting = std::make_shared<sync::ProxyOutcome>(std::move(outcome));
    app.spawn_task([responder, waiting] { answer(*responder, std::move(*waiting).reply()); });
  });
}

}  // namespace

void api_fetch_task(shell::CommandRequest& request, const net::Timeouts& timeouts) {
  auto api = fetch_request(request);
  if (!api) return request.responder.reject(api.error().text);
  send(request, std::move(*api), timeouts);
}

void api_upload_task(shell::CommandRequest& request, const net::Timeouts& timeouts) {
  auto api = sync::upload_request(std::move(request.body), request.headers);
  if (!api) return request.responder.reject(api.error().text);
  send(request, std::move(*api), timeouts);
}

}  // namespace selvanite::app
