#include "plugins/launch_channel.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "base/error.h"
#include "base/log.h"

namespace shell::plugins {
namespace {

using Clock = std::chrono::steady_clock;
using selvanite::errno_text;
using selvanite::fail;
using selvanite::Result;

constexpr char acknowledgement = 1;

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

// The user a connected peer runs for.
Result<uid_t> peer_uid(int connection) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return fail(errno_text(errno));
  return peer.uid;
}

}  // namespace

// ---- The claim ------------------------------------------------------------------------------

Result<std::filesystem::path> claim_folder(std::string_view identifier) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    std::error_code error;
    if (std::filesystem::is_directory(runtime, error)) return std::filesystem::path(runtime);
  }
  const uid_t uid = getuid();
  std::filesystem::path folder = std::filesystem::path("/tmp") / (std::string(identifier) + "-" + std::to_string(uid));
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

LaunchAddress launch_address(const std::filesystem::path& socket) {
  LaunchAddress result;
  result.address.sun_family = AF_UNIX;
  const std::string text = socket.string();
  if (text.size() < sizeof(result.address.sun_path)) {
    std::memcpy(result.address.sun_path, text.c_str(), text.size() + 1);
    result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size() + 1);
    result.shown = text;
    return result;
  }
  // A runtime folder deep enough to leave no room for the file name: the abstract namespace has no
  // file rights, so both ends check the other's user instead.
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, text.c_str(), static_cast<gssize>(text.size()));
  const std::string name = "selvanite-launch-" + std::string(digest);
  g_free(digest);
  result.abstract = true;
  result.address.sun_path[0] = '\0';
  std::memcpy(result.address.sun_path + 1, name.data(), name.size());
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  result.shown = "@" + name;
  return result;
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
    if (!m_socket_path.empty()) unlink(m_socket_path.c_str());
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
  const LaunchAddress address = launch_address(paths.socket);
  // Holding the lock, any socket file there was left by an instance that ended.
  if (unlink(paths.socket.c_str()) != 0 && errno != ENOENT && errno != ENAMETOOLONG) {
    return fail("cannot remove the stale " + paths.socket.string() + ": " + errno_text(errno));
  }
  Fd socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket_fd.get() < 0) return fail("cannot make a socket: " + errno_text(errno));
  if (bind(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
    return fail("cannot listen on " + address.shown + ": " + errno_text(errno));
  }
  const std::filesystem::path socket_file = address.abstract ? std::filesystem::path() : paths.socket;
  if (!socket_file.empty()) chmod(socket_file.c_str(), 0600);
  if (listen(socket_fd.get(), 64) != 0) {
    if (!socket_file.empty()) unlink(socket_file.c_str());
    return fail("cannot listen on " + address.shown + ": " + errno_text(errno));
  }
  return std::optional<InstanceClaim>(InstanceClaim(lock.release(), socket_fd.release(), socket_file));
}

// ---- The data folder's claim ----------------------------------------------------------------

Result<std::optional<FolderClaim>> FolderClaim::take(const std::filesystem::path& lock_file,
                                                     const std::filesystem::path& socket) {
  std::error_code ignored;
  std::filesystem::create_directories(lock_file.parent_path(), ignored);  // else the open says why
  bool writable = true;
  Fd lock(open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0 && (errno == EROFS || errno == EACCES)) {
    writable = false;
    lock = Fd(open(lock_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  }
  if (lock.get() < 0) return fail("cannot open " + lock_file.string() + ": " + errno_text(errno));
  if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<FolderClaim>{};
    return fail("cannot lock " + lock_file.string() + ": " + errno_text(errno));
  }
  const std::string text = socket.string() + "\n";
  if (!writable || ftruncate(lock.get(), 0) != 0 ||
      pwrite(lock.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    selvanite::log_line("single instance: " + lock_file.string() +
                        " does not say where this instance listens: later launches on this data folder with "
                        "another runtime folder cannot hand over to it");
  }
  return std::optional<FolderClaim>(FolderClaim(lock.release()));
}

FolderClaim::FolderClaim(FolderClaim&& other) noexcept : m_lock(std::exchange(other.m_lock, -1)) {}

FolderClaim& FolderClaim::operator=(FolderClaim&& other) noexcept {
  if (this != &other) {
    if (m_lock >= 0) close(m_lock);
    m_lock = std::exchange(other.m_lock, -1);
  }
  return *this;
}

FolderClaim::~FolderClaim() {
  if (m_lock >= 0) close(m_lock);
}

std::filesystem::path folder_claim_socket(const std::filesystem::path& lock_file) {
  Fd file(open(lock_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.get() < 0) return {};
  std::array<char, 4096> buffer{};
  const ssize_t n = pread(file.get(), buffer.data(), buffer.size(), 0);
  if (n <= 0) return {};
  const std::string_view text(buffer.data(), static_cast<std::size_t>(n));
  // Only a whole line: the holder may be writing it.
  const auto end = text.find('\n');
  if (end == std::string_view::npos || end == 0 || text.front() != '/') return {};
  return std::filesystem::path(std::string(text.substr(0, end)));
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
  if (!json.is_object() || args == json.end() || !args->is_array() || cwd == json.end() || !cwd->is_string()) {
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
    return fail("the launch arguments are too long to hand over (" + std::to_string(body.size()) + " bytes)");
  }
  const LaunchAddress address = launch_address(socket_path);
  const auto deadline = Clock::now() + timeout;

  Fd connection;
  for (;;) {
    // Not blocking: a blocking connect waits, with no limit, while the instance's queue of launches
    // it has not taken yet is full (an instance that is stopped or stuck); this one answers EAGAIN.
    Fd attempt(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (attempt.get() < 0) return fail("cannot make a socket: " + errno_text(errno));
    if (connect(attempt.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) {
      connection = std::move(attempt);
      break;
    }
    const int error = errno;
    if ((error != ENOENT && error != ECONNREFUSED && error != EAGAIN) || Clock::now() >= deadline) {
      return fail("cannot reach the running instance at " + address.shown + ": " + errno_text(error));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The arguments may hold a sign-in code: they go to a listener of this user only.
  auto listener_uid = peer_uid(connection.get());
  if (!listener_uid) return fail("cannot identify the running instance: " + listener_uid.error().text);
  if (*listener_uid != getuid()) {
    return fail("the listener at " + address.shown + " runs for another user (uid " + std::to_string(*listener_uid) +
                ")");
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

// The listener runs GLib's socket service on a main context of its own, so each connection is read
// without blocking the others; everything in here happens on the listener's thread.
struct LaunchListener::State {
  // One launch being served: its stream, its time limit and what has been read so far.
  struct Connection {
    State* state = nullptr;
    GSocketConnection* stream = nullptr;
    GCancellable* cancellable = nullptr;
    GSource* timer = nullptr;
    bool timed_out = false;
    std::array<char, 4> header{};
    std::string body;
  };

  ReceiveRules rules{};
  OnMessage on_message;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GSocketService* service = nullptr;
  std::unordered_set<Connection*> live;
  std::thread thread;

  State() : context(g_main_context_new()), loop(g_main_loop_new(context, FALSE)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (service != nullptr) g_object_unref(service);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  void run() {
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    stop_serving();
    g_main_context_pop_thread_default(context);
  }

  // Stops accepting and lets the connections still open end as cancelled: their completions free
  // them, so every one has run before the context goes.
  void stop_serving() {
    g_socket_service_stop(service);
    g_socket_listener_close(G_SOCKET_LISTENER(service));
    for (Connection* connection : live) g_cancellable_cancel(connection->cancellable);
    while (!live.empty()) g_main_context_iteration(context, TRUE);
    while (g_main_context_iteration(context, FALSE)) {
    }
  }

  static gboolean on_incoming(GSocketService*, GSocketConnection* stream, GObject*, gpointer data) {
    static_cast<State*>(data)->serve(stream);
    return TRUE;
  }

  void serve(GSocketConnection* stream) {
    auto uid = peer_uid(g_socket_get_fd(g_socket_connection_get_socket(stream)));
    if (!uid || *uid != rules.uid) {
      selvanite::log_error(
          "single instance: second launch refused",
          uid ? "another user (uid " + std::to_string(*uid) + ")" : "cannot identify it: " + uid.error().text);
      g_io_stream_close(G_IO_STREAM(stream), nullptr, nullptr);
      return;
    }
    auto* connection = new Connection;
    connection->state = this;
    connection->stream = G_SOCKET_CONNECTION(g_object_ref(stream));
    connection->cancellable = g_cancellable_new();
    connection->timer = g_timeout_source_new(static_cast<guint>(rules.timeout.count()));
    g_source_set_callback(connection->timer, &State::on_timeout, connection, nullptr);
    g_source_attach(connection->timer, context);
    live.insert(connection);
    g_input_stream_read_all_async(input(connection), connection->header.data(), connection->header.size(),
                                  G_PRIORITY_DEFAULT, connection->cancellable, &State::on_header, connection);
  }

  static GInputStream* input(Connection* connection) {
    return g_io_stream_get_input_stream(G_IO_STREAM(connection->stream));
  }

  static gboolean on_timeout(gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    connection->timed_out = true;
    g_cancellable_cancel(connection->cancellable);
    return G_SOURCE_REMOVE;
  }

  // The outcome of a read of `wanted` bytes; a failed one ends the connection.
  static bool read_done(Connection* connection, GObject* source, GAsyncResult* result, std::size_t wanted) {
    GError* error = nullptr;
    gsize read = 0;
    const bool whole =
        g_input_stream_read_all_finish(G_INPUT_STREAM(source), result, &read, &error) != FALSE && read == wanted;
    if (whole) return true;
    const std::string why = connection->timed_out ? std::string("timed out")
                            : error != nullptr    ? std::string(error->message)
                                                  : std::string(closed_early);
    if (error != nullptr) g_error_free(error);
    refuse(connection, "second-launch message unreadable: " + why);
    return false;
  }

  static void on_header(GObject* source, GAsyncResult* result, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    if (!read_done(connection, source, result, connection->header.size())) return;
    std::uint32_t size = 0;
    for (const char byte : connection->header) size = (size << 8) | static_cast<unsigned char>(byte);
    const std::size_t limit = connection->state->rules.max_size;
    if (size > limit) {
      refuse(connection, "second-launch message of " + std::to_string(size) + " bytes refused (limit " +
                             std::to_string(limit) + ")");
      return;
    }
    if (size == 0) {
      take(connection);
      return;
    }
    connection->body.resize(size);
    g_input_stream_read_all_async(input(connection), connection->body.data(), connection->body.size(),
                                  G_PRIORITY_DEFAULT, connection->cancellable, &State::on_body, connection);
  }

  static void on_body(GObject* source, GAsyncResult* result, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    if (read_done(connection, source, result, connection->body.size())) take(connection);
  }

  static void take(Connection* connection) {
    auto message = decode_launch_message(connection->body);
    if (!message) {
      refuse(connection, message.error().text);
      return;
    }
    bool taken = false;
    try {
      taken = connection->state->on_message(std::move(*message));
    } catch (const std::exception& error) {
      selvanite::log_error("single instance: the second launch was not taken", error.what());
    }
    if (!taken) {
      end(connection);
      return;
    }
    GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection->stream));
    g_output_stream_write_all_async(output, &acknowledgement, 1, G_PRIORITY_DEFAULT, connection->cancellable,
                                    &State::on_acknowledged, connection);
  }

  static void on_acknowledged(GObject* source, GAsyncResult* result, gpointer data) {
    (void)g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, nullptr);
    end(static_cast<Connection*>(data));
  }

  static void refuse(Connection* connection, const std::string& why) {
    selvanite::log_error("single instance: second launch refused", why);
    end(connection);
  }

  static void end(Connection* connection) {
    g_source_destroy(connection->timer);
    g_source_unref(connection->timer);
    g_io_stream_close(G_IO_STREAM(connection->stream), nullptr, nullptr);
    g_object_unref(connection->stream);
    g_object_unref(connection->cancellable);
    connection->state->live.erase(connection);
    delete connection;
  }
};

LaunchListener::LaunchListener(std::unique_ptr<State> state) : m_state(std::move(state)) {}

Result<std::unique_ptr<LaunchListener>> LaunchListener::start(int listening_socket, ReceiveRules rules,
                                                              OnMessage on_message) {
  auto state = std::make_unique<State>();
  state->rules = rules;
  state->on_message = std::move(on_message);

  // GLib's socket takes its descriptor over: it gets a copy, the claim keeps the original.
  const int own = fcntl(listening_socket, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return fail("cannot serve second launches: " + errno_text(errno));
  GError* error = nullptr;
  GSocket* socket = g_socket_new_from_fd(own, &error);
  if (socket == nullptr) {
    close(own);
    const std::string text = error->message;
    g_error_free(error);
    return fail("cannot serve second launches: " + text);
  }
  // The service starts accepting in the thread-default context when its socket is added.
  g_main_context_push_thread_default(state->context);
  state->service = g_socket_service_new();
  g_signal_connect(state->service, "incoming", G_CALLBACK(&State::on_incoming), state.get());
  const bool added = g_socket_listener_add_socket(G_SOCKET_LISTENER(state->service), socket, nullptr, &error) != FALSE;
  g_main_context_pop_thread_default(state->context);
  g_object_unref(socket);
  if (!added) {
    const std::string text = error->message;
    g_error_free(error);
    return fail("cannot serve second launches: " + text);
  }
  try {
    state->thread = std::thread([raw = state.get()] { raw->run(); });
  } catch (const std::system_error& failure) {
    g_main_context_push_thread_default(state->context);
    state->stop_serving();
    g_main_context_pop_thread_default(state->context);
    return fail(std::string("cannot start the second-launch listener: ") + failure.what());
  }
  return std::unique_ptr<LaunchListener>(new LaunchListener(std::move(state)));
}

LaunchListener::~LaunchListener() {
  if (!m_state) return;
  // Quitting from inside the loop: a quit sent before the thread got to run the loop would be lost.
  GSource* stop = g_idle_source_new();
  g_source_set_callback(
      stop,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      m_state->loop, nullptr);
  g_source_attach(stop, m_state->context);
  g_source_unref(stop);
  if (m_state->thread.joinable()) m_state->thread.join();
}

}  // namespace shell::plugins
