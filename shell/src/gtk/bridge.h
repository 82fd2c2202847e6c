#pragma once
// Page calls arriving from the bridge: script messages (AppWindow::page_message) and raw-body
// calls POSTed to the page origin. Both check the invoke key and take the calling window and its
// page's origin from the web view itself, never from the request.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell::gtk {

class GtkApp;

// Answers a POST to /__invoke/NAME: the command's reply envelope as JSON, status 200.
void answer_raw_invoke(GtkApp& app, WebKitURISchemeRequest* request);

// Answers a GET of /__reply/NAME: a parked answer, once, to the page it was kept for.
void answer_parked_reply(GtkApp& app, WebKitURISchemeRequest* request);

// Finishes a scheme request with a body, a content type and the page origin header. An owned body
// is handed to WebKit without a copy, and its memory goes back as WebKit reads it.
void finish_scheme_request(WebKitURISchemeRequest* request, int status, const char* content_type, std::string_view body,
                           const std::string& allow_origin);
void finish_scheme_request_with(WebKitURISchemeRequest* request, int status, const char* content_type,
                                std::string&& body, const std::string& allow_origin);
void finish_scheme_request_with(WebKitURISchemeRequest* request, int status, const char* content_type,
                                std::vector<std::uint8_t>&& body, const std::string& allow_origin);

}  // namespace shell::gtk
