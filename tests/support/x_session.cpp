#include "support/x_session.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace selv_test {
namespace {

pid_t spawn(const std::vector<std::string>& argv, const std::string& display, int keep_fd) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != keep_fd) ::close(fd);
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

void stop(int pid) {
  if (pid <= 0) return;
  ::kill(-pid, SIGTERM);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Whether a window manager announces itself on the root window.
bool window_manager_ready(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data);
  const bool ready = status == Success && count == 1;
  if (data != nullptr) XFree(data);
  XCloseDisplay(x);
  return ready;
}

}  // namespace

XSession::XSession() {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  m_xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
                  "-nolisten", "tcp", "-noreset"},
                 "", fds[1]);
  ::close(fds[1]);
  std::string number;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(fds[0]);
  if (number.empty()) {
    stop(m_xvfb);
    throw std::runtime_error("Xvfb did not start");
  }
  m_display = ":" + number;
  m_wm = spawn({"openbox", "--sm-disable"}, m_display, -1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!window_manager_ready(m_display)) {
    if (std::chrono::steady_clock::now() > deadline) {
      stop(m_wm);
      stop(m_xvfb);
      throw std::runtime_error("openbox did not start on " + m_display);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

XSession::~XSession() {
  stop(m_wm);
  stop(m_xvfb);
}

std::unique_ptr<XSession> XEnvironment::s_session;

void XEnvironment::SetUp() {
  s_session = std::make_unique<XSession>();
  ::setenv("DISPLAY", s_session->display().c_str(), 1);
}

void XEnvironment::TearDown() { s_session.reset(); }

const XSession& XEnvironment::session() { return *s_session; }

}  // namespace selv_test
