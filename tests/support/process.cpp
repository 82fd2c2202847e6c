#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/leftovers.h"

extern char** environ;

namespace selv_test {
namespace {

// Whether a process other than the leader of `group` is alive in it (zombies do not count).
bool group_has_helpers(pid_t group) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::stoi(name) == group) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // "pid (comm) state ppid pgrp ...": the name may hold blanks and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    long parent = 0, process_group = 0;
    if (fields >> state >> parent >> process_group && process_group == group && state != 'Z') return true;
  }
  return false;
}

}  // namespace

std::string program_path(const std::string& name, const Environment& env) {
  if (name.find('/') != std::string::npos) return name;
  const auto path = env.find("PATH");
  const char* ours = ::getenv("PATH");
  std::stringstream dirs(path != env.end() ? path->second : ours != nullptr ? ours : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

Environment current_environment() {
  Environment env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return env;
}

Process::Process(std::vector<std::string> argv, const Environment& env, std::filesystem::path log, int descriptor_3)
    : m_log(std::move(log)) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  // Everything is prepared before the fork: the child only makes async-signal-safe calls (the
  // test process may have other threads).
  const std::string path = program_path(argv[0], env);
  std::vector<std::string> env_text;
  for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
  std::vector<char*> args, envp;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  for (auto& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = m_log.empty() ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                                : ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0) {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    throw std::runtime_error("cannot open " + m_log.string());
  }
  m_pid = ::fork();
  if (m_pid == 0) {
    ::setpgid(0, 0);  // its own group, so helpers it starts end with it
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    int first_closed = 3;
    if (descriptor_3 >= 0) {
      if (descriptor_3 == 3) {
        ::fcntl(3, F_SETFD, 0);
      } else {
        ::dup2(descriptor_3, 3);
      }
      first_closed = 4;
    }
    // Nothing else of ours (or of whoever started the test) leaks into the program.
    ::close_range(static_cast<unsigned>(first_closed), ~0U, 0);
    ::execve(path.c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  if (m_pid < 0) throw std::runtime_error("cannot start " + argv[0]);
  ::setpgid(m_pid, m_pid);  // also here: the group exists before anyone signals it
  end_group_at_exit(m_pid);
}

Process::~Process() {
  // A program that has ended may leave helpers finishing their work (a web network process
  // writing storage): they get a moment to end on their own.
  if (m_pid > 0 && !running()) (void)wait_for_helpers(std::chrono::seconds(5));
  kill();
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
  if (m_code || m_pid <= 0) return m_code;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Not reaped yet: while the process is a zombie its id (and its group's) cannot be reused,
    // so the group can still be signalled safely.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_pid) {
      m_code = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
      return m_code;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool Process::wait_for_helpers(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (m_pid > 0 && !m_reaped && group_has_helpers(m_pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void Process::stop(std::chrono::milliseconds grace) {
  if (m_pid <= 0 || m_reaped) return;
  if (!m_code) {
    ::kill(-m_pid, SIGTERM);
    (void)wait(grace);
  }
  ::kill(-m_pid, SIGKILL);  // whatever is left of the group, the leader too
  int status = 0;
  if (::waitpid(m_pid, &status, 0) == m_pid && !m_code) {
    m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  m_reaped = true;
  group_ended(m_pid);
}

std::string Process::log_text() const {
  std::ifstream in(m_log);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace selv_test
