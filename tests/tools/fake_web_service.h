#pragma once
// The web service's stand-in for tests: a real HTTP server on 127.0.0.1 (fake_web_service.py, run
// with python3) that records what it receives and answers as scripted. One per test fixture; it
// stops when this object goes.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace selvanite::testing {

struct ScriptedAnswer {
  int status = 200;
  std::string body;      // bytes
  std::size_t fill = 0;  // when set: that many bytes of "x" as the body instead
  // With fill: sent before and after the "x" bytes (a large body of valid JSON, streamed).
  std::string fill_head{};
  std::string fill_tail{};
  std::optional<std::string> content_type = "application/json";  // none: no header
  int delay_ms = 0;                                              // before the answer starts
  bool truncate = false;                                         // announce more body than is sent, then close
  std::optional<std::uint64_t> announce{};  // the Content-Length claimed, whatever is sent; then close
  bool drop = false;                        // close without any answer
  std::vector<std::pair<std::string, std::string>> headers{};  // sent as they stand
  std::optional<std::string> body_file{};                      // the body is this file's bytes
  // Release downloads: validators, Range answered with 206 (If-Range honoured), a body cut off
  // after some bytes, or one that stops flowing after some bytes for stall_ms.
  std::optional<std::string> etag{};
  std::optional<std::string> last_modified{};
  bool ranges = false;
  std::optional<std::size_t> cut_at{};
  std::optional<std::size_t> stall_at{};
  int stall_ms = 120'000;
  bool no_length = false;  // no Content-Length: the body ends when the connection closes
};

// An answer with that status and body (and content type; none: no header), everything else as
// by default.
[[nodiscard]] inline ScriptedAnswer answer_with(int status, std::string body = "{}",
                                                std::optional<std::string> content_type = "application/json") {
  ScriptedAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.content_type = std::move(content_type);
  return answer;
}

struct RecordedRequest {
  std::string method;
  std::string path;                                          // the request target as received
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;                                          // empty while bodies are not kept
  std::size_t body_size = 0;

  // The first header of that (lower-case) name.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

class FakeWebService {
 public:
  // Listens on a port the system picks, or on the one given.
  explicit FakeWebService(std::uint16_t port = 0);
  FakeWebService(const FakeWebService&) = delete;
  FakeWebService& operator=(const FakeWebService&) = delete;
  ~FakeWebService();

  [[nodiscard]] std::uint16_t port() const { return m_port; }
  // "http://127.0.0.1:PORT"
  [[nodiscard]] std::string base_url() const;

  // Queues answers, used one per request in order; afterwards 200 with "{}".
  void script(const std::vector<ScriptedAnswer>& answers);
  // Answers for one path (the query aside), used in order, the last one for every later request;
  // a routed path never takes a queued answer.
  void route(const std::string& path, const std::vector<ScriptedAnswer>& answers);
  // As route, but the answers are used in turn, round and round.
  void cycle(const std::string& path, const std::vector<ScriptedAnswer>& answers);
  [[nodiscard]] std::vector<RecordedRequest> requests();
  void clear();
  // Whether the bodies of later requests are recorded, or only their sizes.
  void keep_bodies(bool keep);

  // Requests whose path begins with the prefix are recorded and then wait, unanswered, until
  // release() lets them go on to their answers.
  void hold(const std::string& prefix);
  // Waits until that many requests are held (or the timeout passes); how many are.
  std::size_t wait_held(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Waits until exactly that many of the requests held have their connection still open (the
  // client has not given up on them), or the timeout passes; how many have.
  std::size_t wait_open_held(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  void release();

 private:
  std::string command(const std::string& line);

  pid_t m_pid = -1;
  std::FILE* m_to = nullptr;
  std::FILE* m_from = nullptr;
  std::uint16_t m_port = 0;
};

}  // namespace selvanite::testing
