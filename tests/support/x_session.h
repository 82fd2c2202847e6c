#pragma once
// A private X session for tests: Xvfb on a free display number (-displayfd; 1920x1080, 24 bits)
// and a window manager (openbox unless another is chosen), with a private HOME and XDG folders and
// no session bus. Xvfb, the window manager and the folders end with the object, or with the test
// process however it ends.
//
// Ready means ready: start() returns once the window manager manages windows, not merely once it
// has announced itself (openbox reads the events that arrive while it starts without acting on
// them until a later event wakes it, so a window mapped in that moment would stay unmanaged).
//
//   auto session = selv_test::XSession::start();          // one session for a suite or a test
//   ASSERT_NE(session, nullptr);
//   session->display();                                   // ":N"
//   session->wait_until([&] { return ...; });             // woken by the screen's changes
//   session->run({"xrandr", "--setmonitor", ...});        // a tool on this display
//
// Or one session for a whole test binary, DISPLAY set for the test process too:
//   const auto* const x = ::testing::AddGlobalTestEnvironment(new selv_test::XEnvironment);
//   selv_test::XEnvironment::session().display();
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/leftovers.h"
#include "support/process.h"

struct _XDisplay;

namespace selv_test {

// The window managers that players run, each as Debian ships it.
enum class WindowManager : std::uint8_t {
  openbox,
  xfwm4,   // on a session bus of its own, for its settings daemon
  mutter,  // `mutter --x11 --replace` on a session bus of its own; it always composites
};

struct XSessionOptions {
  bool window_manager = true;  // false: the bare server, no window manager
  // A compositing manager, so that clear areas of windows with an alpha channel show what lies
  // beneath (without one they are black): xcompmgr beside openbox, xfwm4's own compositor.
  bool compositor = false;
  WindowManager manager = WindowManager::openbox;
  friend bool operator==(const XSessionOptions&, const XSessionOptions&) = default;
};

class XSession {
 public:
  using Options = XSessionOptions;

  // Throws std::runtime_error with the reason when the display or the window manager does not
  // come up.
  explicit XSession(Options options = Options());
  // The same; none, with the reason on standard error, when it fails.
  [[nodiscard]] static std::unique_ptr<XSession> start(Options options = Options());
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // ":N"
  [[nodiscard]] const std::string& display() const { return m_display; }
  // The session's private folder: HOME, and config/, cache/, data/, runtime/ for the XDG folders.
  [[nodiscard]] const std::filesystem::path& home() const { return m_home.path(); }
  // The environment of tools run on this display: DISPLAY, HOME, XDG_*, PATH, no session bus.
  [[nodiscard]] Environment environment() const;

  // Runs a program on this display and waits for it; whether it exited with 0.
  bool run(const std::vector<std::string>& command);
  // Cuts the screen into two monitors of 960 x 1080 side by side (RandR monitors named `left`
  // and `right`), or joins them back into one; whether xrandr took it.
  bool split_screen(const std::string& left, const std::string& right);
  bool join_screen(const std::string& left, const std::string& right);
  // Checks `done` whenever the screen reports a change (window, property, stacking) and every
  // few milliseconds, up to the timeout; whether it held. For what the window manager or another
  // client brings about asynchronously. One thread at a time.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // A line on the session's state for failure messages: the display, whether the window
  // manager and the server still run, the window manager's log.
  [[nodiscard]] std::string describe();

 private:
  void start_server();
  void start_window_manager();
  void start_compositor();
  // Waits until a compositing manager owns the screen's selection.
  void await_compositor(Process& process, const std::string& name);
  [[nodiscard]] std::string manager_name() const;

  struct CloseDisplay {
    void operator()(_XDisplay* display) const;
  };

  Options m_options;
  TempFolder m_home;
  std::unique_ptr<Process> m_server;
  std::unique_ptr<Process> m_window_manager;
  std::unique_ptr<Process> m_compositor;
  std::string m_display;
  std::unique_ptr<_XDisplay, CloseDisplay> m_observer;  // watches the root window for wait_until
};

// One session for a whole test binary: add it with ::testing::AddGlobalTestEnvironment. It sets
// DISPLAY for the test process too. When the session does not start, every test is skipped and
// the binary fails with the reason.
class XEnvironment : public ::testing::Environment {
 public:
  explicit XEnvironment(XSessionOptions options = {}) : m_options(options) {}
  void SetUp() override;
  void TearDown() override;
  [[nodiscard]] static XSession& session();

 private:
  XSessionOptions m_options;
  static std::unique_ptr<XSession> s_session;
};

}  // namespace selv_test
