#pragma once
// A private X session for one test binary: Xvfb on a free display (-displayfd) with openbox as
// the window manager, in a private environment (own HOME and config folders, no session bus).
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace x11_testing {

class XSession {
 public:
  // Starts the display and, when asked, the window manager (waits until it has taken over).
  // None, with the reason on standard error, when that fails.
  [[nodiscard]] static std::unique_ptr<XSession> start(bool window_manager = true);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // ":N"
  [[nodiscard]] const std::string& display() const { return m_display; }
  // Runs a program on this display and waits for it; whether it exited with 0.
  bool run(const std::vector<std::string>& command);
  // Checks `done` whenever the screen reports a change (or every few milliseconds), up to the
  // timeout. Whether it held. For conditions that the window manager brings about asynchronously.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15));

 private:
  XSession() = default;
  pid_t spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment, int keep_fd);
  [[nodiscard]] std::vector<std::string> environment() const;

  pid_t m_server = -1;
  pid_t m_window_manager = -1;
  std::string m_display;
  std::string m_home;
  void* m_observer = nullptr;  // Display* watching the root window
};

}  // namespace x11_testing
