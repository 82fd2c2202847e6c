#pragma once
// A small W3C WebDriver client for WebKitWebDriver, which starts the program under test itself
// (capability "webkitgtk:browserOptions": the binary and its arguments), or drives one that is
// already running with --automation and WEBKIT_INSPECTOR_SERVER=127.0.0.1:PORT in its environment
// (a driver started with that target, attach_session).
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/process.h"

namespace selv_test {

// A loopback port that nobody listens on (until someone takes it).
[[nodiscard]] int free_loopback_port();

class WebDriver {
 public:
  // Starts /usr/bin/WebKitWebDriver on a free port; the program it starts gets `env`. With a
  // target ("127.0.0.1:PORT"), the driver drives the program whose inspector server is there.
  WebDriver(const Environment& env, const std::filesystem::path& log, const std::string& target = {});
  ~WebDriver();
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  // Starts the program and a session on its main window. Throws on failure.
  void start_session(const std::string& binary, const std::vector<std::string>& args);
  // A session on the main window of the target's program (the driver's target), once it answers
  // within the timeout. Throws on failure.
  void attach_session(std::chrono::milliseconds timeout);
  void end_session();
  // How long a script may run before the driver gives up on it (30 s unless set).
  void set_script_timeout(std::chrono::milliseconds timeout);

  // Runs a script in the page; the value it returns.
  nlohmann::json execute(const std::string& script, const nlohmann::json& args = nlohmann::json::array());
  // Runs a script whose last argument is the callback that delivers its value.
  nlohmann::json execute_async(const std::string& script, const nlohmann::json& args = nlohmann::json::array());
  // Calls a program command through the page's bridge: {"answer": value} or {"rejected": text}.
  nlohmann::json invoke(const std::string& command, const nlohmann::json& args = nlohmann::json::object());
  // The program's web views (one per window: the main window, each overlay...) and the one that
  // the commands above drive.
  [[nodiscard]] std::vector<std::string> window_handles();
  [[nodiscard]] std::string window_handle();
  void switch_to(const std::string& handle);
  // The mean time of one call of a program command from the page until its answer is back in the
  // page, in milliseconds, over `calls` calls in a row timed in the page (its clock is coarse).
  double mean_round_trip_ms(const std::string& command, int calls,
                            const nlohmann::json& args = nlohmann::json::object());
  void navigate(const std::string& url);
  [[nodiscard]] std::string current_url();
  [[nodiscard]] std::string find_css(const std::string& selector);  // the element reference
  void click(const std::string& element);
  // Presses and releases each key in turn, as the keyboard does, in the element that has the
  // focus: a character, or a WebDriver key code such as "\uE007" (Enter), "\uE004" (Tab).
  void press_keys(const std::string& keys);
  static constexpr const char* tab_key = "\uE004";
  static constexpr const char* escape_key = "\uE00C";
  static constexpr const char* enter_key = "\uE007";
  [[nodiscard]] std::string screenshot_png_base64();
  // Sizes the program's window (its outer size, as the window manager frames it).
  void set_window_size(int width, int height);

 private:
  nlohmann::json request(const std::string& method, const std::string& path, const nlohmann::json& body);
  nlohmann::json session_request(const std::string& method, const std::string& path, const nlohmann::json& body);

  std::unique_ptr<Process> m_driver;
  std::string m_base;
  std::string m_session;
};

}  // namespace selv_test
