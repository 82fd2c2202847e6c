#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace x11_testing {
namespace {

Display* observer_of(void* p) {
  return static_cast<Display*>(p);
}

void drain(Display* display) {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
  }
}

bool wait_readable(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace

pid_t XSession::spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                      int keep_fd) {
  // Everything is prepared before the fork: the child only makes async-signal-safe calls.
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (std::string& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  std::vector<char*> envp;
  for (std::string& e : env) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The display and the window manager end with the test process, even when it is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
      ::_exit(127);
    }
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    if (keep_fd == 3) {
      ::fcntl(3, F_SETFD, 0);
    } else if (keep_fd >= 0) {
      ::dup2(keep_fd, 3);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(null_fd);
  if (pid < 0) {
    std::cerr << "x session: cannot start " << command[0] << '\n';
  }
  return pid;
}

std::vector<std::string> XSession::environment() const {
  std::vector<std::string> env{"DISPLAY=" + m_display,
                               "HOME=" + m_home,
                               "XDG_CONFIG_HOME=" + m_home + "/config",
                               "XDG_CACHE_HOME=" + m_home + "/cache",
                               "XDG_DATA_HOME=" + m_home + "/data",
                               "XDG_RUNTIME_DIR=" + m_home,
                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                               "NO_AT_BRIDGE=1"};
  if (const char* path = std::getenv("PATH")) {
    env.push_back(std::string("PATH=") + path);
  }
  return env;
}

std::unique_ptr<XSession> XSession::start(bool window_manager) {
  std::unique_ptr<XSession> session(new XSession());
  char home[] = "/tmp/selv-x-session-XXXXXX";
  if (::mkdtemp(home) == nullptr) {
    return nullptr;
  }
  session->m_home = home;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return nullptr;
  }
  std::vector<std::string> env = session->environment();
  session->m_server = session->spawn(
      {"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"}, env, fds[1]);
  ::close(fds[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (session->m_server > 0 && number.find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    if (!wait_readable(fds[0], std::chrono::milliseconds(500))) {
      continue;
    }
    char buffer[32];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    number.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    std::cerr << "x session: Xvfb did not start\n";
    return nullptr;
  }
  session->m_display = ":" + number.substr(0, number.find('\n'));
  Display* observer = XOpenDisplay(session->m_display.c_str());
  if (observer == nullptr) {
    std::cerr << "x session: cannot open " << session->m_display << '\n';
    return nullptr;
  }
  session->m_observer = observer;
  XSelectInput(observer, DefaultRootWindow(observer), SubstructureNotifyMask | PropertyChangeMask);
  XSync(observer, False);
  if (!window_manager) {
    return session;
  }
  session->m_window_manager = session->spawn({"openbox", "--sm-disable"}, session->environment(), -1);
  const Atom check = XInternAtom(observer, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom stacking = XInternAtom(observer, "_NET_CLIENT_LIST_STACKING", False);
  const auto has = [&](Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(observer, DefaultRootWindow(observer), property, 0, 1, False, AnyPropertyType, &type, &format,
                       &items, &after, &data);
    if (data != nullptr) {
      XFree(data);
    }
    return type != None;
  };
  if (!session->wait_until([&] { return has(check) && has(stacking); }, std::chrono::seconds(20))) {
    std::cerr << "x session: openbox did not take over\n";
    return nullptr;
  }
  return session;
}

XSession::~XSession() {
  if (m_observer != nullptr) {
    XCloseDisplay(observer_of(m_observer));
  }
  for (const pid_t pid : {m_window_manager, m_server}) {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
  if (!m_home.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_home, ignored);
  }
}

bool XSession::run(const std::vector<std::string>& command) {
  const pid_t pid = spawn(command, environment(), -1);
  if (pid <= 0) {
    return false;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool XSession::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  Display* observer = observer_of(m_observer);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    drain(observer);
    if (done()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    // Woken by any change the screen reports; a change it does not report is seen a moment later.
    if (XPending(observer) == 0) {
      wait_readable(ConnectionNumber(observer), std::chrono::milliseconds(10));
    }
  }
}

}  // namespace x11_testing
