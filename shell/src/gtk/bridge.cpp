#include "gtk/bridge.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <string>

#include "gtk/gtk_app.h"
#include "gtk/gtk_window.h"
#include "gtk/page_request.h"
#include "gtk/text_stream.h"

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

// Takes the stream's reference.
void finish_with_stream(WebKitURISchemeRequest* request, int status, const char* content_type, GInputStream* stream,
                        gint64 size, const std::string& allow_origin) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
  // The page's bridge asks for a parked answer's next slice once it sees this one is whole.
  if (size >= 0) soup_message_headers_set_content_length(headers, size);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Takes the bytes' reference.
void finish_with_bytes(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* bytes,
                       const std::string& allow_origin) {
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  finish_with_stream(request, status, content_type, stream, size, allow_origin);
}

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, int status, const char* content_type, std::string_view body,
                           const std::string& allow_origin) {
  finish_with_bytes(request, status, content_type, g_bytes_new(body.data(), body.size()), allow_origin);
}

void finish_scheme_request_with(WebKitURISchemeRequest* request, int status, const char* content_type,
                                std::string&& body, const std::string& allow_origin) {
  const auto size = static_cast<gint64>(body.size());
  finish_with_stream(request, status, content_type, text_stream_new(std::move(body)), size, allow_origin);
}

void finish_scheme_request_with(WebKitURISchemeRequest* request, int status, const char* content_type,
                                std::vector<std::uint8_t>&& body, const std::string& allow_origin) {
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
  finish_with_bytes(request, status, content_type, bytes, allow_origin);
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
  const void* view = m_view;
  Responder responder(Responder::ReplySink([&app, context, reply, view](Reply answered) {
    // A large answer is parked here, on the answering thread: the event loop only hands over a
    // small note, and the page reads the rest as a stream.
    deliver(app, [context, reply, envelope = deliverable(app.parked(), view, std::move(answered))] {
      JSCValue* answer = jsc_value_new_string(context, envelope.c_str());
      webkit_script_message_reply_return_value(reply, answer);
      g_object_unref(answer);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }));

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
  m_app.route(CommandRequest{std::move(request->name),
                             CommandBody(std::move(request->args)),
                             {},
                             label(),
                             AppHandle(m_app.shared_from_this()),
                             std::move(responder)},
              origin);
}

void answer_raw_invoke(GtkApp& app, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  AppWindow* window = view != nullptr ? app.window_of(view) : nullptr;
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  std::string page = origin_of(uri != nullptr ? uri : "");
  if (page.empty()) page = std::string(page_origin);

  g_object_ref(request);
  const void* view_id = view;
  Responder responder(Responder::ReplySink([&app, request, page, view_id](Reply answered) {
    auto envelope = std::make_shared<std::string>(deliverable(app.parked(), view_id, std::move(answered)));
    deliver(app, [request, page, envelope] {
      finish_scheme_request_with(request, 200, "application/json", std::move(*envelope), page);
      g_object_unref(request);
    });
  }));

  if (window == nullptr) {
    responder.reject("request refused: no window");
    return;
  }
  auto headers = lower_case_headers(webkit_uri_scheme_request_get_http_headers(request));
  const auto key = headers.find(std::string(key_header));
  if (auto checked = check_invoke_key(app.invoke_key(), key != headers.end() ? key->second : ""); !checked) {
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
  app.route(CommandRequest{std::move(*name), CommandBody(std::move(*body)), std::move(headers), window->label(),
                           AppHandle(app.shared_from_this()), std::move(responder)},
            origin);
}

}  // namespace shell::gtk

namespace shell::gtk {

void answer_parked_reply(GtkApp& app, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  std::string page = origin_of(uri != nullptr ? uri : "");
  if (page.empty()) page = std::string(page_origin);
  const auto headers = lower_case_headers(webkit_uri_scheme_request_get_http_headers(request));
  const auto key = headers.find(std::string(key_header));
  if (!check_invoke_key(app.invoke_key(), key != headers.end() ? key->second : "")) {
    finish_scheme_request(request, 403, "text/plain", "request refused", page);
    return;
  }
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  // "NAME" reads the answer whole, "NAME/FROM" one slice of it.
  std::string_view name = path.substr(reply_path.size());
  std::optional<std::string> text;
  if (const auto slash = name.find('/'); slash == std::string_view::npos) {
    text = app.parked().take(name, view);
  } else {
    std::size_t from = 0;
    const std::string_view digits = name.substr(slash + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), from);
    if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
      text = app.parked().take_slice(name.substr(0, slash), view, from, reply_slice);
    }
  }
  if (!text) {
    finish_scheme_request(request, 404, "text/plain", "no such reply", page);
    return;
  }
  finish_scheme_request_with(request, 200, "text/plain; charset=utf-8", std::move(*text), page);
}

}  // namespace shell::gtk
