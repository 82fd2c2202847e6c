#include "support/webdriver.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace selv_test {
namespace {

using nlohmann::json;

}  // namespace

int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  // A failed bind leaves no port to read back: the driver would be started on port 0.
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (fd >= 0) ::close(fd);
  if (!bound) throw std::runtime_error("no free loopback port");
  return ntohs(address.sin_port);
}

namespace {

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One HTTP exchange; the status and body, or none when the server could not be reached.
std::optional<std::pair<long, std::string>> http(const std::string& method, const std::string& url,
                                                 const std::string& body) {
  CURL* curl = curl_easy_init();
  std::string answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (method != "GET") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  // Above every script timeout the tests set: only a hung driver ends an exchange. A session's
  // start (the program, its web and network processes) takes minutes on a loaded machine.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 600L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) return std::nullopt;
  return std::pair{status, answer};
}

}  // namespace

WebDriver::WebDriver(const Environment& env, const std::filesystem::path& log, const std::string& target) {
  // The free port is only free until someone takes it: a driver that cannot listen ends at once,
  // and then another port is tried (never another test's driver that happens to answer there).
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = free_loopback_port();
    m_base = "http://127.0.0.1:" + std::to_string(port);
    std::vector<std::string> argv{"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port)};
    if (!target.empty()) argv.push_back("--target=" + target);
    m_driver = std::make_unique<Process>(argv, env, log);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool answered = false;
    while (m_driver->running() && !(answered = http("GET", m_base + "/status", "").has_value())) {
      if (std::chrono::steady_clock::now() > deadline) {
        throw std::runtime_error("WebKitWebDriver did not answer: " + m_driver->log_text());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (answered && m_driver->running()) return;
  }
  throw std::runtime_error("WebKitWebDriver did not start: " + m_driver->log_text());
}

WebDriver::~WebDriver() {
  try {
    end_session();
  } catch (...) {
  }
  // The program and its web processes end on their own first (a network process still writing
  // the pages' storage must not be cut short); what is left after that is killed.
  m_driver->wait_for_helpers(std::chrono::seconds(10));
  m_driver->stop(std::chrono::seconds(2));
}

json WebDriver::request(const std::string& method, const std::string& path, const json& body) {
  auto answer = http(method, m_base + path, body.is_null() ? "{}" : body.dump());
  if (!answer) throw std::runtime_error("WebDriver request failed: " + method + " " + path);
  json parsed = json::parse(answer->second, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("value")) {
    throw std::runtime_error("WebDriver answered " + std::to_string(answer->first) + ": " + answer->second);
  }
  const json& value = parsed["value"];
  if (answer->first >= 400 || (value.is_object() && value.contains("error"))) {
    throw std::runtime_error("WebDriver error on " + path + ": " + value.dump());
  }
  return value;
}

json WebDriver::session_request(const std::string& method, const std::string& path, const json& body) {
  if (m_session.empty()) throw std::runtime_error("no WebDriver session");
  return request(method, "/session/" + m_session + path, body);
}

void WebDriver::start_session(const std::string& binary, const std::vector<std::string>& args) {
  const json capabilities = {
      {"capabilities", {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", args}}}}}}}};
  const json value = request("POST", "/session", capabilities);
  m_session = value.at("sessionId").get<std::string>();
}

void WebDriver::attach_session(std::chrono::milliseconds timeout) {
  // The program's inspector server listens a moment after its window shows.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    try {
      const json value = request("POST", "/session", {{"capabilities", {{"alwaysMatch", json::object()}}}});
      m_session = value.at("sessionId").get<std::string>();
      return;
    } catch (const std::runtime_error&) {
      if (std::chrono::steady_clock::now() > deadline) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

void WebDriver::set_script_timeout(std::chrono::milliseconds timeout) {
  (void)session_request("POST", "/timeouts", {{"script", timeout.count()}});
}

void WebDriver::end_session() {
  if (m_session.empty()) return;
  const std::string session = std::exchange(m_session, {});
  (void)http("DELETE", m_base + "/session/" + session, "");
}

json WebDriver::execute(const std::string& script, const json& args) {
  return session_request("POST", "/execute/sync", {{"script", script}, {"args", args}});
}

json WebDriver::execute_async(const std::string& script, const json& args) {
  return session_request("POST", "/execute/async", {{"script", script}, {"args", args}});
}

json WebDriver::invoke(const std::string& command, const json& args) {
  return execute_async(R"JS(
    const [name, args, done] = arguments;
    window.__SELVANITE__.invoke(name, args).then(
      (answer) => done({ answer }), (rejected) => done({ rejected }));
  )JS",
                       json::array({command, args}));
}

std::vector<std::string> WebDriver::window_handles() {
  return session_request("GET", "/window/handles", nullptr).get<std::vector<std::string>>();
}

std::string WebDriver::window_handle() { return session_request("GET", "/window", nullptr).get<std::string>(); }

void WebDriver::switch_to(const std::string& handle) { (void)session_request("POST", "/window", {{"handle", handle}}); }

double WebDriver::mean_round_trip_ms(const std::string& command, int calls, const json& args) {
  const json mean = execute_async(R"JS(
    const [name, args, calls, done] = arguments;
    (async () => {
      const start = performance.now();
      for (let i = 0; i < calls; i += 1) await window.__SELVANITE__.invoke(name, args);
      done((performance.now() - start) / calls);
    })().catch((error) => done(String(error)));
  )JS",
                                  json::array({command, args, calls}));
  if (!mean.is_number()) throw std::runtime_error(command + " failed: " + mean.dump());
  return mean.get<double>();
}

void WebDriver::navigate(const std::string& url) { (void)session_request("POST", "/url", {{"url", url}}); }

std::string WebDriver::current_url() { return session_request("GET", "/url", nullptr).get<std::string>(); }

std::string WebDriver::find_css(const std::string& selector) {
  const json element = session_request("POST", "/element", {{"using", "css selector"}, {"value", selector}});
  return element.begin().value().get<std::string>();
}

void WebDriver::click(const std::string& element) {
  (void)session_request("POST", "/element/" + element + "/click", json::object());
}

void WebDriver::press_keys(const std::string& keys) {
  json actions = json::array();
  for (std::size_t at = 0; at < keys.size();) {
    // One key is one UTF-8 sequence: its lead byte gives its length.
    const auto lead = static_cast<unsigned char>(keys[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string key = keys.substr(at, length);
    actions.push_back({{"type", "keyDown"}, {"value", key}});
    actions.push_back({{"type", "keyUp"}, {"value", key}});
    at += length;
  }
  (void)session_request("POST", "/actions",
                        {{"actions", json::array({{{"type", "key"}, {"id", "keyboard"}, {"actions", actions}}})}});
}

void WebDriver::set_window_size(int width, int height) {
  (void)session_request("POST", "/window/rect", {{"width", width}, {"height", height}});
}

std::string WebDriver::screenshot_png_base64() {
  return session_request("GET", "/screenshot", nullptr).get<std::string>();
}

}  // namespace selv_test
