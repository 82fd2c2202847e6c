#include "main/proxy_commands.h"

#include "main/arguments.h"
#include "sync/proxy.h"

namespace selvanite::app {
namespace {

void answer(shell::CommandRequest& request, const Result<sync::ApiReply>& reply) {
  if (reply) {
    request.responder.answer_text(sync::serialize_api_reply(*reply));
  } else {
    request.responder.reject(reply.error().text);
  }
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

}  // namespace

void api_fetch_task(shell::CommandRequest& request, const sync::Timeouts& timeouts) {
  auto api = fetch_request(request);
  if (!api) return request.responder.reject(api.error().text);
  answer(request, sync::proxy_request(request.app, *api, timeouts));
}

void api_upload_task(shell::CommandRequest& request, const sync::Timeouts& timeouts) {
  auto api = sync::upload_request(std::move(request.body), request.headers);
  if (!api) return request.responder.reject(api.error().text);
  answer(request, sync::proxy_request(request.app, *api, timeouts));
}

}  // namespace selvanite::app
