#include "sync/proxy.h"

#include <future>

#include "base/json_writer.h"
#include "base/log.h"
#include "base/text.h"
#include "sync/api_base.h"
#include "sync/api_routes.h"
#include "sync/shared.h"

namespace selvanite::sync {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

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
    const bool plain = c > 0x20 && c < 0x7f && c != '"' && c != '<' && c != '>' && c != '`' && c != '{' && c != '}';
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

std::optional<std::string> usable_header(const std::map<std::string, std::string>& headers, const std::string& name) {
  const auto found = headers.find(name);
  if (found == headers.end()) return std::nullopt;
  for (const char ch : found->second) {
    const auto c = static_cast<unsigned char>(ch);
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7e))) return std::nullopt;
  }
  return found->second;
}

std::optional<std::string> stored_token(const shell::AppHandle& app) { return lock_shared(app)->token; }

}  // namespace

ProxyOutcome::ProxyOutcome(std::string prefix, Error refusal)
    : m_prefix(std::move(prefix)), m_result(std::move(refusal)) {}

ProxyOutcome::ProxyOutcome(std::string prefix, net::Outcome outcome)
    : m_prefix(std::move(prefix)), m_result(std::move(outcome)) {}

Result<ApiReply> ProxyOutcome::reply() && {
  if (auto* refusal = std::get_if<Error>(&m_result)) return std::unexpected(std::move(*refusal));
  net::Outcome& outcome = std::get<net::Outcome>(m_result);
  if (!outcome) {
    const net::WebFailure& failure = outcome.error();
    if (failure.too_large) return fail(m_prefix + ": the reply is too large");
    if (!failure.answered) log_error(echoed(m_prefix), failure.text);
    return fail(m_prefix + ": " + failure.text);
  }
  net::WebResponse& response = *outcome;
  if (!text::is_utf8(response.body)) return fail(m_prefix + ": the response body is not valid UTF-8");
  // Read as text, a body loses its byte order mark, as it does in a browser's fetch.
  if (response.body.starts_with(byte_order_mark)) response.body.erase(0, byte_order_mark.size());
  return ApiReply{response.status, response.content_type.value_or("application/json"), std::move(response.body)};
}

void start_proxy_request(const shell::AppHandle& app, ApiRequest request, const net::Timeouts& timeouts,
                         std::function<void(ProxyOutcome)> done) {
  const std::string& method = request.method;
  const std::string& path = request.path;
  if (!is_api_route(path)) return done(ProxyOutcome("", Error{path + ": not a route Selvanite reads"}));
  std::string prefix = method + " " + path;
  if (!is_sent_method(method)) return done(ProxyOutcome(prefix, Error{prefix + ": method not sent"}));

  net::WebRequest web;
  web.method = method;
  web.url = api_base() + request_target(path);
  web.timeouts = timeouts;
  web.max_body = max_reply_size;
  web.token = request.token ? std::move(request.token) : stored_token(app);
  if (web.token && !net::is_header_safe(*web.token)) {
    return done(
        ProxyOutcome(prefix, Error{prefix + ": the session token holds a line break or another control character"}));
  }
  // The body travels with the transfer: the request views it until the end.
  auto body = std::make_shared<ApiBody>(std::move(request.body));
  if (const auto* text_body = std::get_if<TextBody>(body.get())) {
    web.content_type = "application/json";
    web.body = text_body->text;
  } else if (const auto* raw = std::get_if<RawBody>(body.get())) {
    if (!net::is_header_safe(raw->content_type)) {
      return done(
          ProxyOutcome(prefix, Error{prefix + ": the content type holds a line break or another control character"}));
    }
    web.content_type = raw->content_type;
    web.body = std::string_view(reinterpret_cast<const char*>(raw->bytes.data()), raw->bytes.size());
  }
  net::start_transfer(web, std::move(body), [prefix, done = std::move(done)](net::Outcome outcome) {
    done(ProxyOutcome(prefix, std::move(outcome)));
  });
}

Result<ApiReply> proxy_request(const shell::AppHandle& app, ApiRequest request, const net::Timeouts& timeouts) {
  std::promise<ProxyOutcome> answered;
  auto outcome = answered.get_future();
  start_proxy_request(app, std::move(request), timeouts,
                      [&answered](ProxyOutcome result) { answered.set_value(std::move(result)); });
  return outcome.get().reply();
}

std::string api_reply_head(const ApiReply& reply) {
  std::string out = R"({"status":)";
  json_writer::append_unsigned(out, reply.status);
  out.append(R"(,"content_type":)");
  json_writer::append_string(out, reply.content_type);
  out.push_back('}');
  return out;
}

std::string serialize_api_reply(const ApiReply& reply) {
  return shell::Reply{true, api_reply_head(reply), shell::Reply::Text{"body", reply.body}}.whole();
}

Result<ApiRequest> upload_request(shell::CommandBody&& body, const std::map<std::string, std::string>& headers) {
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
