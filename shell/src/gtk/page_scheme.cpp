#include "gtk/page_scheme.h"

#include <optional>
#include <string>

#include "gtk/bridge.h"
#include "gtk/gtk_app.h"
#include "gtk/page_request.h"
#include "shell/assets_ahead.h"

namespace shell::gtk {
namespace {

// The requesting page's origin: the request's Origin header, else the web view's page.
std::string requesting_origin(WebKitURISchemeRequest* request) {
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* origin = soup_message_headers_get_one(headers, "Origin");
        origin != nullptr && *origin != '\0' && std::string_view(origin) != "null") {
      return origin;
    }
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  std::string origin = origin_of(uri != nullptr ? uri : "");
  return origin.empty() ? std::string(page_origin) : origin;
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& app = *static_cast<GtkApp*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  if (method != nullptr && std::string_view(method) == "POST" && path.starts_with(invoke_path)) {
    answer_raw_invoke(app, request);
    return;
  }
  if (path.starts_with(reply_path)) {
    answer_parked_reply(app, request);
    return;
  }
  std::optional<AssetAnswer> ahead = app.assets_ahead().take(path);
  AssetAnswer answer = ahead ? std::move(*ahead) : answer_asset(app.context().pages, path);
  finish_scheme_request_with(request, answer.status, answer.content_type.c_str(), std::move(answer.body),
                             requesting_origin(request));
}

}  // namespace

void register_page_scheme(GtkApp& app, WebKitWebContext* context) {
  const std::string scheme(page_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace shell::gtk
