#include "gtk/bridge.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "gtk/gtk_app.h"
#include "gtk/gtk_window.h"
#include "gtk/page_request.h"

namespace shell::gtk {
namespace {

// Hands an answer to the event-loop thread, where WebKit objects live; the answer may come from a
// task. Once the loop has ended the answer is dropped.
void deliver(GtkApp& app, std::function<void()> work) {
  if (app.on_main_thread()) {
    work();
  } else {
    (void)app.ui().post(std::move(work));
  }
}

std::map<std::string, std::string> lower_case_headers(SoupMessageHeaders* headers) {
  std::map<std::string, std::string> out;
  if (headers == nullptr) return out;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer data) {
        std::string key(name);
        std::ranges::transform(key, key.begin(), [](unsigned char c) { return std::tolower(c); });
        (*static_cast<std::map<std::string, std::string>*>(data))[key] = value;
      },
      &out);
  return out;
}

Result<RawBody> read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  RawBody body;
  if (stream == nullptr) return body;
  std::array<std::uint8_t, 64 * 1024> chunk{};
  GError* error = nullptr;
  for (;;) {
    gsize read = 0;
    if (!g_input_stream_read_all(stream, chunk.data(), chunk.size(), &read, nullptr, &error)) {
      std::string text = error != nullptr ? error->message : "unknown error";
      g_clear_error(&error);
      g_object_unref(stream);
      return selvanite::fail("the request body could not be read: " + text);
    }
    body.insert(body.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(read));
    if (read < chunk.size()) break;
  }
  g_object_unref(stream);
  return body;
}

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, int status, const char* content_type,
                           std::string_view body, const std::string& allow_origin) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void AppWindow::page_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  char* raw = jsc_value_to_string(value);
  const std::string text = raw != nullptr ? raw : "";
  g_free(raw);

  // The reply and its script context stay alive until the answer, which may come from a task.
  JSCContext* context = jsc_value_get_context(value);
  g_object_ref(context);
  webkit_script_message_reply_ref(reply);
  GtkApp& app = m_app;
  Responder responder([&app, context, reply](bool ok, std::string json_text) {
    deliver(app, [context, reply, envelope = reply_envelope(ok, json_text)] {
      JSCValue* answer = jsc_value_new_string(context, envelope.c_str());
      webkit_script_message_reply_return_value(reply, answer);
      g_object_unref(answer);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  });

  auto request = parse_page_request(text);
  if (!request) {
    responder.reject(request.error().text);
    return;
  }
  if (auto key = check_invoke_key(m_app.invoke_key(), request->key); !key) {
    responder.reject(key.error().text);
    return;
  }
  const char* uri = m_view != nullptr ? webkit_web_view_get_uri(m_view) : nullptr;
  const CallOrigin origin = call_origin(label(), uri != nullptr ? uri : "");
  m_app.route(CommandRequest{std::move(request->name), CommandBody(std::move(request->args)), {},
                             label(), AppHandle(m_app.shared_from_this()), std::move(responder)},
              origin);
}

void answer_raw_invoke(GtkApp& app, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  AppWindow* window = view != nullptr ? app.window_of(view) : nullptr;
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  std::string page = origin_of(uri != nullptr ? uri : "");
  if (page.empty()) page = std::string(page_origin);

  g_object_ref(request);
  Responder responder([&app, request, page](bool ok, std::string json_text) {
    deliver(app, [request, page, envelope = reply_envelope(ok, json_text)] {
      finish_scheme_request(request, 200, "application/json", envelope, page);
      g_object_unref(request);
    });
  });

  if (window == nullptr) {
    responder.reject("request refused: no window");
    return;
  }
  auto headers = lower_case_headers(webkit_uri_scheme_request_get_http_headers(request));
  const auto key = headers.find(std::string(key_header));
  if (auto checked = check_invoke_key(app.invoke_key(), key != headers.end() ? key->second : "");
      !checked) {
    responder.reject(checked.error().text);
    return;
  }
  headers.erase(std::string(key_header));
  auto name = invoke_path_command(webkit_uri_scheme_request_get_path(request));
  if (!name) {
    responder.reject(name.error().text);
    return;
  }
  auto body = read_body(request);
  if (!body) {
    responder.reject(body.error().text);
    return;
  }
  const CallOrigin origin = call_origin(window->label(), uri != nullptr ? uri : "");
  app.route(CommandRequest{std::move(*name), CommandBody(std::move(*body)), std::move(headers),
                           window->label(), AppHandle(app.shared_from_this()),
                           std::move(responder)},
            origin);
}

}  // namespace shell::gtk
