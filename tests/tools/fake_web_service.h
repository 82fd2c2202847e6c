#pragma once
// The web service's stand-in for tests: a real HTTP server on 127.0.0.1 (fake_web_service.py, run
// with python3) that records what it receives and answers as scripted. One per test fixture; it
// stops when this object goes.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace selvanite::testing {

struct ScriptedAnswer {
  int status = 200;
  std::string body;  // bytes
  std::optional<std::string> content_type = "application/json";  // none: no header
  int delay_ms = 0;       // before the answer starts
  bool truncate = false;  // announce more body than is sent, then close
  bool drop = false;      // close without any answer
};

struct RecordedRequest {
  std::string method;
  std::string path;  // the request target as received
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // The first header of that (lower-case) name.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

class FakeWebService {
 public:
  FakeWebService();
  FakeWebService(const FakeWebService&) = delete;
  FakeWebService& operator=(const FakeWebService&) = delete;
  ~FakeWebService();

  [[nodiscard]] std::uint16_t port() const { return m_port; }
  // "http://127.0.0.1:PORT"
  [[nodiscard]] std::string base_url() const;

  // Queues answers, used one per request in order; afterwards 200 with "{}".
  void script(const std::vector<ScriptedAnswer>& answers);
  [[nodiscard]] std::vector<RecordedRequest> requests();
  void clear();

 private:
  std::string command(const std::string& line);

  pid_t m_pid = -1;
  std::FILE* m_to = nullptr;
  std::FILE* m_from = nullptr;
  std::uint16_t m_port = 0;
};

}  // namespace selvanite::testing
