#include "sync/hand_mark_request.h"

#include "base/json_writer.h"
#include "net/web_client.h"
#include "sync/api_base.h"
#include "sync/history_tail.h"
#include "sync/web_errors.h"

namespace selvanite::sync {
namespace {

constexpr std::uint16_t no_hand_status = 422;

std::vector<MarkFile> read_mark_files(std::span<const rooms::HistoryFile> candidates) {
  std::vector<MarkFile> files;
  std::size_t total = 0;
  for (const auto& file : candidates.first(std::min(candidates.size(), most_mark_files))) {
    auto text = read_history_tail(file.path, mark_tail_bytes);
    if (!text) continue;
    if (!files.empty() && total + text->size() > most_mark_text) break;
    total += text->size();
    files.push_back({file.label, std::move(*text)});
  }
  return files;
}

constexpr std::uint16_t first_server_error = 500;

std::expected<MarkDelivery, MarkFailure> outcome(std::uint16_t status, std::string_view body) {
  if (status >= 200 && status < 300) return MarkDelivery::delivered;
  if (status == no_hand_status) return MarkDelivery::no_hand;
  return std::unexpected(MarkFailure{http_error_text(status, body), status >= first_server_error});
}

}  // namespace

std::string hand_mark_body(double marked_at, std::string_view window_title, const std::vector<MarkFile>& files,
                           const std::optional<std::string>& hand_id) {
  std::size_t size = window_title.size() + 96;
  for (const auto& file : files) size += file.path.size() + file.text.size() + 32;
  std::string body;
  body.reserve(size);
  body.append("{\"files\":[");
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i > 0) body.push_back(',');
    body.append("{\"path\":");
    json_writer::append_string(body, files[i].path);
    body.append(",\"text\":");
    json_writer::append_string(body, files[i].text);
    body.push_back('}');
  }
  body.push_back(']');
  if (hand_id) {
    body.append(",\"hand_id\":");
    json_writer::append_string(body, *hand_id);
  }
  body.append(",\"marked_at\":");
  json_writer::append_number(body, marked_at);
  body.append(",\"window_title\":");
  json_writer::append_string(body, window_title);
  body.push_back('}');
  return body;
}

std::expected<MarkDelivery, MarkFailure> post_hand_mark(const std::string& token, double marked_at,
                                                        std::string_view window_title,
                                                        std::span<const rooms::HistoryFile> candidates,
                                                        const std::optional<std::string>& hand_id) {
  std::string body;
  {
    auto files = read_mark_files(candidates);
    if (files.empty()) return MarkDelivery::no_hand;
    body = hand_mark_body(marked_at, window_title, files, hand_id);
  }  // the tails go before the request holds its own copies

  net::WebRequest request;
  request.method = "POST";
  request.url = api_base() + "/api/hand-marks";
  request.token = token;
  request.content_type = "application/json";
  request.body = body;
  request.max_body = max_error_body;
  auto response = net::send_request(request);
  if (response) return outcome(response->status, response->body.size() > max_error_body ? "" : response->body);
  // A status that arrived before the body failed still decides: the service has already acted.
  if (response.error().answered) return outcome(response.error().status, "");
  return std::unexpected(MarkFailure{offline_text(response.error().text), true});
}

}  // namespace selvanite::sync
