#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "support/leftovers.h"
#include "tools/fake_table_client.h"

extern char** environ;

namespace tools {

std::unique_ptr<FakeTableClient> FakeTableClient::start(const Options& options) {
  std::unique_ptr<FakeTableClient> client(new FakeTableClient());
  char dir_template[] = "/tmp/selv-fake-client-XXXXXX";
  if (::mkdtemp(dir_template) == nullptr) {
    std::cerr << "fake table client: no temporary folder\n";
    return nullptr;
  }
  client->m_dir = dir_template;
  selv_test::remove_folder_at_exit(client->m_dir);
  client->m_path = client->m_dir + "/" + options.executable_name;
  std::error_code error;
  // A copy, not a link: /proc/PID/exe names the file that was executed.
  std::filesystem::copy_file(SELV_FAKE_TABLE_CLIENT, client->m_path, error);
  if (error) {
    std::cerr << "fake table client: cannot copy the program: " << error.message() << '\n';
    return nullptr;
  }
  ::chmod(client->m_path.c_str(), 0755);

  int in_pipe[2];
  int out_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) {
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // A process group of its own, ended with the test process however that ends.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<std::string> args{options.argv0.empty() ? client->m_path : options.argv0};
  if (!options.class_instance.empty()) {
    args.push_back("--class");
    args.push_back(options.class_instance);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (options.display.empty() || std::strncmp(*e, "DISPLAY=", 8) != 0) {
      env_strings.emplace_back(*e);
    }
  }
  if (!options.display.empty()) {
    env_strings.push_back("DISPLAY=" + options.display);
  }
  std::vector<char*> envp;
  for (std::string& e : env_strings) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);
  const int spawned =
      ::posix_spawn(&client->m_pid, client->m_path.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  client->m_in = in_pipe[1];
  client->m_out = out_pipe[0];
  if (spawned != 0) {
    client->m_pid = -1;
    std::cerr << "fake table client: cannot start: " << std::generic_category().message(spawned) << '\n';
    return nullptr;
  }
  selv_test::end_group_at_exit(client->m_pid);
  return client;
}

FakeTableClient::~FakeTableClient() {
  stop();
  if (!m_dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
    selv_test::folder_removed(m_dir);
  }
}

void FakeTableClient::stop() {
  if (m_in >= 0) {
    ::close(m_in);
    m_in = -1;
  }
  if (m_pid > 0) {
    // Closing the input ends the client; a client stuck elsewhere is ended after a grace period.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (read_more(deadline)) {
    }
    // The group goes too: the client's id stays ours until it is reaped below.
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    selv_test::group_ended(m_pid);
    m_pid = -1;
  }
  if (m_out >= 0) {
    ::close(m_out);
    m_out = -1;
  }
}

void FakeTableClient::send(const std::string& command) {
  if (m_in < 0) {
    return;
  }
  const std::string line = command + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t wrote = ::write(m_in, line.data() + done, line.size() - done);
    if (wrote <= 0) {
      return;
    }
    done += static_cast<std::size_t>(wrote);
  }
}

bool FakeTableClient::read_more(std::chrono::steady_clock::time_point deadline) {
  if (m_out < 0) {
    return false;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  pollfd fd{m_out, POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(std::max<std::int64_t>(0, left.count()))) <= 0) {
    return false;
  }
  char buffer[4096];
  const ssize_t got = ::read(m_out, buffer, sizeof buffer);
  if (got <= 0) {
    return false;
  }
  m_buffer.append(buffer, static_cast<std::size_t>(got));
  std::size_t end = 0;
  while ((end = m_buffer.find('\n')) != std::string::npos) {
    m_lines.push_back(m_buffer.substr(0, end));
    m_buffer.erase(0, end + 1);
  }
  return true;
}

std::optional<std::string> FakeTableClient::expect(const std::string& prefix, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t checked = 0;
  for (;;) {
    m_matched.resize(m_lines.size(), false);
    for (; checked < m_lines.size(); ++checked) {
      if (!m_matched[checked] && m_lines[checked].starts_with(prefix)) {
        m_matched[checked] = true;
        return m_lines[checked];
      }
    }
    if (!read_more(deadline)) {
      return std::nullopt;
    }
  }
}

std::vector<std::string> FakeTableClient::lines() {
  while (read_more(std::chrono::steady_clock::now())) {
  }
  return m_lines;
}

std::uint64_t FakeTableClient::open(const std::string& name, int width, int height, const std::string& title) {
  send("open " + name + " " + std::to_string(width) + " " + std::to_string(height) + " " + title);
  const auto line = expect("opened " + name + " ");
  if (!line) {
    return 0;
  }
  return std::strtoull(line->c_str() + line->rfind(' ') + 1, nullptr, 16);
}

std::uint64_t FakeTableClient::popup(const std::string& name, int x, int y, int width, int height) {
  send("popup " + name + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
       std::to_string(height));
  const auto line = expect("opened " + name + " ");
  if (!line) {
    return 0;
  }
  return std::strtoull(line->c_str() + line->rfind(' ') + 1, nullptr, 16);
}

bool FakeTableClient::sync() {
  send("sync");
  return expect("synced").has_value();
}

}  // namespace tools
