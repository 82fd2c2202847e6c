#include "sync/proxy.h"

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "base/text.h"
#include "sync/api_base.h"
#include "sync/api_routes.h"
#include "sync/shared.h"

namespace selvanite::sync {
namespace {

bool is_sent_method(std::string_view method) {
  return method == "GET" || method == "PUT" || method == "POST" || method == "DELETE";
}

// Percent-encodes what may not stand in a request line as it is (spaces, control characters,
// non-ASCII bytes and a few delimiters), the way a browser sends such an address.
std::string request_target(std::string_view path) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = c > 0x20 && c < 0x7f && c != '"' && c != '<' && c != '>' && c != '`' &&
                       c != '{' && c != '}';
    if (plain) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(hex_digits[c >> 4]);
      out.push_back(hex_digits[c & 0xf]);
    }
  }
  return out;
}

std::optional<std::string> usable_header(const std::map<std::string, std::string>& headers,
                                         const std::string& name) {
  const auto found = headers.find(name);
  if (found == headers.end()) return std::nullopt;
  for (const char ch : found->second) {
    const auto c = static_cast<unsigned char>(ch);
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7e))) return std::nullopt;
  }
  return found->second;
}

std::optional<std::string> stored_token(const shell::AppHandle& app) {
  return lock_shared(app)->token;
}

}  // namespace

Result<ApiReply> proxy_request(const shell::AppHandle& app, const ApiRequest& request,
                               const Timeouts& timeouts) {
  const std::string& method = request.method;
  const std::string& path = request.path;
  if (!is_api_route(path)) return fail(path + ": not a route Selvanite reads");
  if (!is_sent_method(method)) return fail(method + " " + path + ": method not sent");
  const std::string prefix = method + " " + path;

  WebRequest web;
  web.method = method;
  web.url = api_base() + request_target(path);
  web.timeouts = timeouts;
  web.token = request.token ? request.token : stored_token(app);
  if (web.token && !is_header_safe(*web.token)) {
    return fail(prefix + ": the session token holds a line break or another control character");
  }
  if (const auto* text_body = std::get_if<TextBody>(&request.body)) {
    web.content_type = "application/json";
    web.body = text_body->text;
  } else if (const auto* raw = std::get_if<RawBody>(&request.body)) {
    if (!is_header_safe(raw->content_type)) {
      return fail(prefix + ": the content type holds a line break or another control character");
    }
    web.content_type = raw->content_type;
    web.body = std::string_view(reinterpret_cast<const char*>(raw->bytes.data()), raw->bytes.size());
  }

  auto outcome = send_request(web);
  if (!outcome) {
    if (!outcome.error().answered) log_error(prefix, outcome.error().text);
    return fail(prefix + ": " + outcome.error().text);
  }
  WebResponse& response = *outcome;
  if (!text::is_utf8(response.body)) return fail(prefix + ": the response body is not valid UTF-8");
  return ApiReply{response.status, response.content_type.value_or("application/json"),
                  std::move(response.body)};
}

std::string serialize_api_reply(const ApiReply& reply) {
  nlohmann::ordered_json json;
  json["status"] = reply.status;
  json["content_type"] = reply.content_type;
  json["body"] = reply.body;
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<ApiRequest> upload_request(shell::CommandBody&& body,
                                  const std::map<std::string, std::string>& headers) {
  auto* bytes = std::get_if<shell::RawBody>(&body);
  if (!bytes) return fail("api_upload: a raw body is expected");
  auto method = usable_header(headers, "x-method");
  auto path = usable_header(headers, "x-path");
  auto content_type = usable_header(headers, "content-type");
  if (!method || !path || !content_type) {
    return fail("api_upload: x-method, x-path and content-type are expected");
  }
  ApiRequest request;
  request.method = std::move(*method);
  request.path = std::move(*path);
  request.body = RawBody{std::move(*content_type), std::move(*bytes)};
  request.token = usable_header(headers, "x-token");
  return request;
}

}  // namespace selvanite::sync
