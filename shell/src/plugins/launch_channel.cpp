#include "plugins/launch_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <utility>

#include "base/log.h"

namespace shell::plugins {
namespace {

using Clock = std::chrono::steady_clock;
using selvanite::fail;
using selvanite::Result;

constexpr char acknowledgement = 1;

std::string errno_text(int error) { return std::generic_category().message(error); }

class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }
  [[nodiscard]] int get() const { return m_fd; }
  int release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Waits until fd is ready for the events or the deadline passes.
Result<void> wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, remaining_ms(deadline));
    if (ready > 0) return {};
    if (ready == 0) return fail("timed out");
    if (errno != EINTR) return fail(errno_text(errno));
  }
}

// The peer hung up: for a second launch, the running instance turned it away unread.
constexpr std::string_view closed_early = "connection closed early";

Result<void> read_exactly(int fd, char* out, std::size_t size, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < size) {
    if (auto ready = wait_for(fd, POLLIN, deadline); !ready) return ready;
    const ssize_t n = recv(fd, out + done, size - done, MSG_DONTWAIT);
    if (n == 0) return fail(std::string(closed_early));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return fail(errno_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> write_all(int fd, std::string_view data, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < data.size()) {
    if (auto ready = wait_for(fd, POLLOUT, deadline); !ready) return ready;
    const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      if (errno == EPIPE || errno == ECONNRESET) return fail(std::string(closed_early));
      return fail(errno_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) {
    return fail("the socket path is too long: " + text);
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

}  // namespace

// ---- The claim ------------------------------------------------------------------------------

Result<std::filesystem::path> claim_folder(std::string_view identifier) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    std::error_code error;
    if (std::filesystem::is_directory(runtime, error)) return std::filesystem::path(runtime);
  }
  const uid_t uid = getuid();
  std::filesystem::path folder =
      std::filesystem::path("/tmp") / (std::string(identifier) + "-" + std::to_string(uid));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("cannot create " + folder.string() + ": " + errno_text(errno));
  }
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) {
    return fail("cannot read " + folder.string() + ": " + errno_text(errno));
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != uid) {
    return fail(folder.string() + " is not a folder of this user");
  }
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    return fail("cannot make " + folder.string() + " private: " + errno_text(errno));
  }
  return folder;
}

ClaimPaths claim_paths(const std::filesystem::path& folder, std::string_view identifier) {
  return {folder / (std::string(identifier) + ".lock"), folder / (std::string(identifier) + ".sock")};
}

InstanceClaim::InstanceClaim(int lock, int socket, std::filesystem::path socket_path)
    : m_lock(lock), m_socket(socket), m_socket_path(std::move(socket_path)) {}

InstanceClaim::InstanceClaim(InstanceClaim&& other) noexcept
    : m_lock(std::exchange(other.m_lock, -1)),
      m_socket(std::exchange(other.m_socket, -1)),
      m_socket_path(std::move(other.m_socket_path)) {}

InstanceClaim& InstanceClaim::operator=(InstanceClaim&& other) noexcept {
  if (this != &other) {
    release();
    m_lock = std::exchange(other.m_lock, -1);
    m_socket = std::exchange(other.m_socket, -1);
    m_socket_path = std::move(other.m_socket_path);
  }
  return *this;
}

InstanceClaim::~InstanceClaim() { release(); }

void InstanceClaim::release() {
  if (m_socket >= 0) {
    // Still the holder of the lock, so the socket file is ours.
    unlink(m_socket_path.c_str());
    close(m_socket);
    m_socket = -1;
  }
  if (m_lock >= 0) {
    close(m_lock);
    m_lock = -1;
  }
}

Result<std::optional<InstanceClaim>> InstanceClaim::take(const ClaimPaths& paths) {
  Fd lock(open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) return fail("cannot open " + paths.lock.string() + ": " + errno_text(errno));
  if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<InstanceClaim>{};
    return fail("cannot lock " + paths.lock.string() + ": " + errno_text(errno));
  }
  auto address = socket_address(paths.socket);
  if (!address) return std::unexpected(address.error());
  // Holding the lock, any socket file there was left by an instance that ended.
  if (unlink(paths.socket.c_str()) != 0 && errno != ENOENT) {
    return fail("cannot remove the stale " + paths.socket.string() + ": " + errno_text(errno));
  }
  Fd socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket_fd.get() < 0) return fail("cannot make a socket: " + errno_text(errno));
  if (bind(socket_fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return fail("cannot listen on " + paths.socket.string() + ": " + errno_text(errno));
  }
  chmod(paths.socket.c_str(), 0600);
  if (listen(socket_fd.get(), 16) != 0) {
    unlink(paths.socket.c_str());
    return fail("cannot listen on " + paths.socket.string() + ": " + errno_text(errno));
  }
  return std::optional<InstanceClaim>(
      InstanceClaim(lock.release(), socket_fd.release(), paths.socket));
}

// ---- Messages -------------------------------------------------------------------------------

std::string encode_launch_message(const LaunchMessage& message) {
  const nlohmann::json json = {{"args", message.args}, {"cwd", message.cwd}};
  // Arguments are bytes; what is not UTF-8 travels with replacement characters.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<LaunchMessage> decode_launch_message(std::string_view text) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) return fail("second-launch message is not JSON");
  const auto args = json.is_object() ? json.find("args") : json.end();
  const auto cwd = json.is_object() ? json.find("cwd") : json.end();
  if (!json.is_object() || args == json.end() || !args->is_array() || cwd == json.end() ||
      !cwd->is_string()) {
    return fail("second-launch message is not {args, cwd}");
  }
  LaunchMessage message;
  for (const auto& arg : *args) {
    if (!arg.is_string()) return fail("second-launch message has an argument that is not a text");
    message.args.push_back(arg.get<std::string>());
  }
  message.cwd = cwd->get<std::string>();
  return message;
}

// ---- Second launch --------------------------------------------------------------------------

Result<void> hand_over(const std::filesystem::path& socket_path, const LaunchMessage& message,
                       std::chrono::milliseconds timeout) {
  const std::string body = encode_launch_message(message);
  if (body.size() > max_launch_message_size) {
    return fail("the launch arguments are too long to hand over (" + std::to_string(body.size()) +
                " bytes)");
  }
  auto address = socket_address(socket_path);
  if (!address) return std::unexpected(address.error());
  const auto deadline = Clock::now() + timeout;

  Fd connection;
  for (;;) {
    Fd attempt(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (attempt.get() < 0) return fail("cannot make a socket: " + errno_text(errno));
    if (connect(attempt.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) {
      connection = std::move(attempt);
      break;
    }
    const int error = errno;
    if ((error != ENOENT && error != ECONNREFUSED && error != EAGAIN) || Clock::now() >= deadline) {
      return fail("cannot reach the running instance at " + socket_path.string() + ": " +
                  errno_text(error));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  std::string frame(4, '\0');
  const auto size = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>(size >> (24 - 8 * i));
  frame += body;
  if (auto sent = write_all(connection.get(), frame, deadline); !sent) {
    // An instance that refuses a sender closes without reading; the send can see that first.
    if (sent.error().text == closed_early) {
      return fail("the running instance did not take the launch: " + sent.error().text);
    }
    return fail("cannot send the launch to the running instance: " + sent.error().text);
  }
  shutdown(connection.get(), SHUT_WR);
  char answer = 0;
  if (auto read = read_exactly(connection.get(), &answer, 1, deadline); !read) {
    return fail("the running instance did not take the launch: " + read.error().text);
  }
  if (answer != acknowledgement) return fail("the running instance refused the launch");
  return {};
}

// ---- First instance -------------------------------------------------------------------------

Result<LaunchMessage> receive_launch(int connection, const ReceiveRules& rules) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
    return fail("cannot identify the second launch: " + errno_text(errno));
  }
  if (peer.uid != rules.uid) {
    return fail("second launch of another user (uid " + std::to_string(peer.uid) + ") refused");
  }
  const auto deadline = Clock::now() + rules.timeout;
  std::array<char, 4> header{};
  if (auto read = read_exactly(connection, header.data(), header.size(), deadline); !read) {
    return fail("second-launch message unreadable: " + read.error().text);
  }
  std::uint32_t size = 0;
  for (const char byte : header) size = (size << 8) | static_cast<unsigned char>(byte);
  if (size > rules.max_size) {
    return fail("second-launch message of " + std::to_string(size) + " bytes refused (limit " +
                std::to_string(rules.max_size) + ")");
  }
  std::string body(size, '\0');
  if (auto read = read_exactly(connection, body.data(), body.size(), deadline); !read) {
    return fail("second-launch message unreadable: " + read.error().text);
  }
  return decode_launch_message(body);
}

struct LaunchListener::State {
  int listening = -1;
  ReceiveRules rules;
  OnMessage on_message;
  Fd wake_read;
  Fd wake_write;
  std::thread thread;

  void run() {
    for (;;) {
      std::array<pollfd, 2> fds{pollfd{listening, POLLIN, 0}, pollfd{wake_read.get(), POLLIN, 0}};
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        selvanite::log_error("single instance: listener stopped", errno_text(errno));
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      Fd connection(accept4(listening, nullptr, nullptr, SOCK_CLOEXEC));
      if (connection.get() < 0) continue;
      serve(connection.get());
    }
  }

  void serve(int connection) {
    auto message = receive_launch(connection, rules);
    if (!message) {
      selvanite::log_error("single instance: second launch refused", message.error());
      return;
    }
    if (!on_message(std::move(*message))) return;
    const auto deadline = Clock::now() + rules.timeout;
    (void)write_all(connection, std::string_view(&acknowledgement, 1), deadline);
  }
};

LaunchListener::LaunchListener(std::unique_ptr<State> state) : m_state(std::move(state)) {}

Result<std::unique_ptr<LaunchListener>> LaunchListener::start(int listening_socket,
                                                               ReceiveRules rules,
                                                               OnMessage on_message) {
  std::array<int, 2> wake{};
  if (pipe2(wake.data(), O_CLOEXEC) != 0) return fail("cannot make a pipe: " + errno_text(errno));
  auto state = std::make_unique<State>();
  state->listening = listening_socket;
  state->rules = rules;
  state->on_message = std::move(on_message);
  state->wake_read = Fd(wake[0]);
  state->wake_write = Fd(wake[1]);
  try {
    state->thread = std::thread([raw = state.get()] { raw->run(); });
  } catch (const std::system_error& error) {
    return fail(std::string("cannot start the second-launch listener: ") + error.what());
  }
  return std::unique_ptr<LaunchListener>(new LaunchListener(std::move(state)));
}

LaunchListener::~LaunchListener() {
  if (!m_state) return;
  const char stop = 0;
  (void)!write(m_state->wake_write.get(), &stop, 1);
  if (m_state->thread.joinable()) m_state->thread.join();
}

}  // namespace shell::plugins
