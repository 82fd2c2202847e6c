#include "tools/fake_web_service.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

extern char** environ;

namespace selvanite::testing {
namespace {

std::string to_hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 0xf]);
  }
  return out;
}

std::string from_hex(std::string_view hex) {
  auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1])));
  }
  return out;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

FakeWebService::FakeWebService(std::uint16_t port) {
  int to_child[2];
  int from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
    throw std::runtime_error("fake web service: no pipes");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  // The system's interpreter when there is one: wrappers such as pyenv's add seconds per start.
  char python[] = "python3";
  std::string script = FAKE_WEB_SERVICE_SCRIPT;
  char port_option[] = "--port";
  std::string port_text = std::to_string(port);
  char* argv[] = {python, script.data(), port_option, port_text.data(), nullptr};
  const char* program = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  const int spawned = ::posix_spawnp(&m_pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (spawned != 0) throw std::runtime_error("fake web service: python3 not started");
  m_to = ::fdopen(to_child[1], "w");
  m_from = ::fdopen(from_child[0], "r");
  const auto first = nlohmann::json::parse(command(""));
  m_port = first.at("port").get<std::uint16_t>();
}

FakeWebService::~FakeWebService() {
  if (m_to) std::fclose(m_to);  // end of input stops the server
  if (m_from) std::fclose(m_from);
  if (m_pid > 0) {
    // A child forked without exec (GTestDBus's watcher) keeps the input's write end open, so the
    // end of input may never arrive.
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
}

std::string FakeWebService::base_url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::string FakeWebService::command(const std::string& line) {
  if (!line.empty()) {
    std::fputs((line + "\n").c_str(), m_to);
    std::fflush(m_to);
  }
  std::string answer;
  char buffer[65536];
  while (std::fgets(buffer, sizeof buffer, m_from)) {
    answer += buffer;
    if (!answer.empty() && answer.back() == '\n') return answer;
  }
  throw std::runtime_error("fake web service: no answer");
}

namespace {

nlohmann::json answer_list(const std::vector<ScriptedAnswer>& answers) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& answer : answers) {
    nlohmann::json entry = {
        {"status", answer.status},     {"delay_ms", answer.delay_ms},   {"truncate", answer.truncate},
        {"drop", answer.drop},         {"headers", answer.headers},     {"ranges", answer.ranges},
        {"stall_ms", answer.stall_ms}, {"no_length", answer.no_length}, {"fill", answer.fill}};
    if (answer.body_file) {
      entry["body_file"] = *answer.body_file;
    } else {
      entry["body_hex"] = to_hex(answer.body);
    }
    entry["content_type"] = answer.content_type ? nlohmann::json(*answer.content_type) : nullptr;
    if (answer.etag) entry["etag"] = *answer.etag;
    if (answer.last_modified) entry["last_modified"] = *answer.last_modified;
    if (answer.cut_at) entry["cut_at"] = *answer.cut_at;
    if (answer.stall_at) entry["stall_at"] = *answer.stall_at;
    if (answer.announce) entry["announce"] = *answer.announce;
    if (!answer.fill_head.empty()) entry["fill_head_hex"] = to_hex(answer.fill_head);
    if (!answer.fill_tail.empty()) entry["fill_tail_hex"] = to_hex(answer.fill_tail);
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace

void FakeWebService::script(const std::vector<ScriptedAnswer>& answers) {
  (void)command(nlohmann::json{{"answers", answer_list(answers)}}.dump());
}

void FakeWebService::route(const std::string& path, const std::vector<ScriptedAnswer>& answers) {
  (void)command(nlohmann::json{{"routes", {{path, answer_list(answers)}}}}.dump());
}

void FakeWebService::cycle(const std::string& path, const std::vector<ScriptedAnswer>& answers) {
  (void)command(nlohmann::json{{"cycles", {{path, answer_list(answers)}}}}.dump());
}

std::vector<RecordedRequest> FakeWebService::requests() {
  const auto answer = nlohmann::json::parse(command(R"({"requests":true})"));
  std::vector<RecordedRequest> out;
  for (const auto& entry : answer.at("requests")) {
    RecordedRequest request;
    request.method = entry.at("method").get<std::string>();
    request.path = entry.at("path").get<std::string>();
    for (const auto& header : entry.at("headers")) {
      request.headers.emplace_back(header.at(0).get<std::string>(), header.at(1).get<std::string>());
    }
    request.body = from_hex(entry.at("body_hex").get<std::string>());
    request.body_size = entry.at("body_size").get<std::size_t>();
    out.push_back(std::move(request));
  }
  return out;
}

void FakeWebService::clear() { (void)command(R"({"clear":true})"); }

void FakeWebService::hold(const std::string& prefix) { (void)command(nlohmann::json{{"hold", prefix}}.dump()); }

std::size_t FakeWebService::wait_held(std::size_t count, std::chrono::milliseconds timeout) {
  const auto answer =
      nlohmann::json::parse(command(nlohmann::json{{"wait_held", count}, {"timeout_ms", timeout.count()}}.dump()));
  return answer.at("held").get<std::size_t>();
}

std::size_t FakeWebService::wait_open_held(std::size_t count, std::chrono::milliseconds timeout) {
  const auto answer =
      nlohmann::json::parse(command(nlohmann::json{{"wait_open_held", count}, {"timeout_ms", timeout.count()}}.dump()));
  return answer.at("open").get<std::size_t>();
}

void FakeWebService::release() { (void)command(R"({"release":true})"); }

void FakeWebService::keep_bodies(bool keep) { (void)command(nlohmann::json{{"keep_bodies", keep}}.dump()); }

}  // namespace selvanite::testing
