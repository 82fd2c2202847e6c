#include "support/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "support/environment.h"

namespace selv_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr seconds start_timeout{30};

bool readable(int fd, milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

void drain(Display* x) {
  while (XPending(x) > 0) {
    XEvent event;
    XNextEvent(x, &event);
  }
}

std::vector<Window> window_list(Display* x, const char* property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Window> windows;
  if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, property, False), 0, 65536, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    windows.assign(ids, ids + count);
  }
  if (data != nullptr) XFree(data);
  return windows;
}

bool listed(Display* x, Window window) {
  for (const Window w : window_list(x, "_NET_CLIENT_LIST")) {
    if (w == window) return true;
  }
  return false;
}

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

XSession::XSession(Options options) : m_options(options), m_home("selv-x-session-") {
  for (const char* dir : {"config", "cache", "data", "runtime"}) {
    std::filesystem::create_directories(home() / dir);
  }
  ::chmod((home() / "runtime").c_str(), 0700);
  start_server();
  if (options.window_manager) start_window_manager();
  if (options.compositor || (options.window_manager && options.manager == WindowManager::mutter)) start_compositor();
}

std::unique_ptr<XSession> XSession::start(Options options) {
  try {
    return std::make_unique<XSession>(options);
  } catch (const std::exception& e) {
    std::cerr << "x session: " << e.what() << '\n';
    return nullptr;
  }
}

void XSession::CloseDisplay::operator()(_XDisplay* display) const { XCloseDisplay(display); }

XSession::~XSession() {
  m_observer.reset();
  // The window manager first, so that it does not see its display vanish; SIGTERM lets Xvfb
  // remove its socket.
  if (m_compositor) m_compositor->stop(seconds(5));
  if (m_window_manager) m_window_manager->stop(seconds(5));
  if (m_server) m_server->stop(seconds(5));
}

Environment XSession::environment() const {
  Environment env;
  if (const char* path = ::getenv("PATH")) env["PATH"] = path;
  env["DISPLAY"] = m_display;
  env["HOME"] = home().string();
  env["XDG_CONFIG_HOME"] = (home() / "config").string();
  env["XDG_CACHE_HOME"] = (home() / "cache").string();
  env["XDG_DATA_HOME"] = (home() / "data").string();
  env["XDG_RUNTIME_DIR"] = (home() / "runtime").string();
  env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
  env["NO_AT_BRIDGE"] = "1";
  return env;
}

void XSession::start_server() {
  // Xvfb picks the first display number whose sockets are free and writes it to descriptor 3
  // once it accepts connections.
  int number_pipe[2];
  if (::pipe2(number_pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  try {
    m_server = std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                                  "1920x1080x24", "-nolisten", "tcp", "-noreset"},
                                         environment(), home() / "xvfb.log", number_pipe[1]);
  } catch (...) {
    ::close(number_pipe[0]);
    ::close(number_pipe[1]);
    throw;
  }
  ::close(number_pipe[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + start_timeout;
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    if (!readable(number_pipe[0], milliseconds(200))) continue;
    char buffer[16];
    const ssize_t got = ::read(number_pipe[0], buffer, sizeof buffer);
    if (got <= 0) break;  // Xvfb ended
    number.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(number_pipe[0]);
  if (number.find('\n') == std::string::npos) {
    throw std::runtime_error("Xvfb did not start: " + text_of(home() / "xvfb.log"));
  }
  m_display = ":" + number.substr(0, number.find('\n'));
  m_observer.reset(XOpenDisplay(m_display.c_str()));
  if (!m_observer) throw std::runtime_error("cannot open " + m_display);
  Display* x = m_observer.get();
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask | PropertyChangeMask);
  XSync(x, False);
}

std::string XSession::manager_name() const {
  switch (m_options.manager) {
    case WindowManager::openbox: return "openbox";
    case WindowManager::xfwm4: return "xfwm4";
    case WindowManager::mutter: return "mutter";
  }
  return "openbox";
}

void XSession::start_window_manager() {
  // xfwm4 reads its settings from xfconfd, which it reaches on the session bus, and mutter will
  // not start without one: each runs on a bus of its own, which ends with it.
  std::vector<std::string> command{"openbox", "--sm-disable"};
  if (m_options.manager == WindowManager::xfwm4) {
    command = {"dbus-run-session", "--", "xfwm4", m_options.compositor ? "--compositor=on" : "--compositor=off"};
  } else if (m_options.manager == WindowManager::mutter) {
    command = {"dbus-run-session", "--", "mutter", "--x11", "--replace", "--sm-disable"};
  }
  m_window_manager = std::make_unique<Process>(command, environment(), home() / (manager_name() + ".log"));
  Display* x = m_observer.get();
  const Window root = DefaultRootWindow(x);
  // A probe window, mapped at once: the window manager has taken over when it manages it. Until
  // then every few milliseconds a property change on the root window wakes it (openbox then also
  // handles the events it had read while starting).
  XSetWindowAttributes attributes{};
  attributes.override_redirect = False;
  const Window probe = XCreateWindow(x, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect, &attributes);
  XMapWindow(x, probe);
  const Atom wake = XInternAtom(x, "_SELV_TEST_WAKE", False);
  long nudges = 0;
  auto last_nudge = std::chrono::steady_clock::now();
  bool ended = false;
  const bool managed = wait_until(
      [&] {
        if (listed(x, probe)) return true;
        ended = !m_window_manager->running();
        if (ended) return true;
        // Not on every wake-up: each nudge also wakes this wait.
        const auto now = std::chrono::steady_clock::now();
        if (now - last_nudge >= milliseconds(20)) {
          last_nudge = now;
          ++nudges;
          XChangeProperty(x, root, wake, XA_CARDINAL, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(&nudges), 1);
          XFlush(x);
        }
        return false;
      },
      start_timeout);
  XDestroyWindow(x, probe);
  XDeleteProperty(x, root, wake);
  XSync(x, False);
  if (!managed || ended) throw std::runtime_error(manager_name() + " did not take over: " + describe());
  // The tests begin on an empty desktop.
  if (!wait_until([&] { return !listed(x, probe); }, start_timeout)) {
    throw std::runtime_error(manager_name() + " did not let the probe go: " + describe());
  }
}

bool XSession::run(const std::vector<std::string>& command) {
  try {
    Process tool(command, environment(), home() / "run.log");
    const auto code = tool.wait(seconds(60));
    if (code != 0) std::cerr << "x session: " << command[0] << ": " << tool.log_text() << '\n';
    return code == 0;
  } catch (const std::exception& e) {
    std::cerr << "x session: " << e.what() << '\n';
    return false;
  }
}

bool XSession::split_screen(const std::string& left, const std::string& right) {
  return run({"xrandr", "--setmonitor", left, "960/254x1080/286+0+0", "none"}) &&
         run({"xrandr", "--setmonitor", right, "960/254x1080/286+960+0", "none"});
}

bool XSession::join_screen(const std::string& left, const std::string& right) {
  const bool left_gone = run({"xrandr", "--delmonitor", left});
  return run({"xrandr", "--delmonitor", right}) && left_gone;
}

bool XSession::wait_until(const std::function<bool()>& done, milliseconds timeout) {
  Display* x = m_observer.get();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    drain(x);
    if (done()) return true;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Woken by any change the screen reports; a change it does not report is seen a moment later.
    if (XPending(x) == 0) readable(ConnectionNumber(x), std::min(left, milliseconds(10)));
  }
}

std::string XSession::describe() {
  const auto state = [](Process* p) -> std::string {
    if (!p) return "not started";
    const auto code = p->wait(milliseconds(0));
    return code ? "exited with " + std::to_string(*code) : "running";
  };
  const std::string manager = manager_name();
  return "display " + m_display + ", Xvfb " + state(m_server.get()) + ", " + manager + " " +
         state(m_window_manager.get()) + "; " + manager + " log: " + text_of(home() / (manager + ".log"));
}

std::unique_ptr<XSession> XEnvironment::s_session;

void XSession::start_compositor() {
  // xfwm4 and mutter compose themselves.
  if (m_options.window_manager && m_options.manager != WindowManager::openbox) {
    await_compositor(*m_window_manager, manager_name());
    return;
  }
  m_compositor =
      std::make_unique<Process>(std::vector<std::string>{"xcompmgr"}, environment(), home() / "xcompmgr.log");
  await_compositor(*m_compositor, "xcompmgr");
}

void XSession::await_compositor(Process& process, const std::string& name) {
  // Composing once it owns the screen's compositing-manager selection.
  Display* x = m_observer.get();
  const Atom selection = XInternAtom(x, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(x))).c_str(), False);
  bool ended = false;
  const bool owned = wait_until(
      [&] {
        ended = !process.running();
        return ended || XGetSelectionOwner(x, selection) != None;
      },
      start_timeout);
  if (!owned || ended) {
    throw std::runtime_error(name + " did not compose: " + text_of(home() / (name + ".log")));
  }
}

void XEnvironment::SetUp() {
  try {
    s_session = std::make_unique<XSession>(m_options);
  } catch (const std::exception& e) {
    FAIL() << "no X session: " << e.what();
  }
  selv_test::set_env("DISPLAY", s_session->display().c_str());
}

void XEnvironment::TearDown() { s_session.reset(); }

XSession& XEnvironment::session() { return *s_session; }

}  // namespace selv_test
