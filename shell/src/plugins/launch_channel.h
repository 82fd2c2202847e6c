#pragma once
// The single-instance claim and the hand-over of a second launch.
//
// The first instance takes an exclusive flock on IDENTIFIER.lock and listens on the Unix socket
// IDENTIFIER.sock, both in the claim folder; when that path is too long for a socket address, on
// an abstract socket named after it instead. A later launch that finds the lock taken connects,
// sends one message (a 4-byte big-endian length, then JSON {"args": [...], "cwd": "..."}) and
// waits for the one-byte acknowledgement that the running instance sends once it has queued the
// message. Each side takes the other only when it runs for the same user. The kernel drops the lock
// when the holder exits, so a socket file left behind by a crash is stale and the next first
// instance replaces it.
//
// The claim folder depends on the launch's environment (XDG_RUNTIME_DIR), so two launches may not
// meet there while they share the application's data folder. So the first instance also holds an
// exclusive flock on the data folder's lock file and writes into it the path of the socket it
// listens on: a launch that finds that lock taken hands over to that socket.
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace shell::plugins {

struct LaunchMessage {
  std::vector<std::string> args;  // the program path first
  std::string cwd;
  friend bool operator==(const LaunchMessage&, const LaunchMessage&) = default;
};

inline constexpr std::size_t max_launch_message_size = 1024 * 1024;

// $XDG_RUNTIME_DIR when it is an absolute path to a folder; else the private folder
// /tmp/IDENTIFIER-UID, created with mode 0700 (refused when it is a link or another user's).
[[nodiscard]] selvanite::Result<std::filesystem::path> claim_folder(std::string_view identifier);

struct ClaimPaths {
  std::filesystem::path lock;
  std::filesystem::path socket;
};
[[nodiscard]] ClaimPaths claim_paths(const std::filesystem::path& folder, std::string_view identifier);

// Where the running instance listens for the socket path: the path itself, or, when it is too long
// for a socket address, the abstract name "selvanite-launch-" and the SHA-256 of the path in hex.
struct LaunchAddress {
  sockaddr_un address{};
  socklen_t length = 0;
  bool abstract = false;
  std::string shown;  // for messages: the path, or "@" and the abstract name
};
[[nodiscard]] LaunchAddress launch_address(const std::filesystem::path& socket);

// The first instance's claim: the lock held and the socket listening. Releasing it (destruction)
// removes the socket file and drops the lock.
class InstanceClaim {
 public:
  // No value inside: another instance holds the claim.
  static selvanite::Result<std::optional<InstanceClaim>> take(const ClaimPaths& paths);

  InstanceClaim(InstanceClaim&& other) noexcept;
  InstanceClaim& operator=(InstanceClaim&& other) noexcept;
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;
  ~InstanceClaim();

  [[nodiscard]] int listening_socket() const { return m_socket; }

 private:
  InstanceClaim(int lock, int socket, std::filesystem::path socket_path);
  void release();

  int m_lock = -1;
  int m_socket = -1;
  std::filesystem::path m_socket_path;  // empty for an abstract socket: no file to remove
};

// The claim on a data folder: the lock file in it held, with the holder's launch socket written in.
class FolderClaim {
 public:
  // Creates the folder when missing. No value inside: another instance holds the claim. When the
  // lock file can be locked but not written (a read-only disk), the claim holds all the same and
  // later launches find no socket in it.
  static selvanite::Result<std::optional<FolderClaim>> take(const std::filesystem::path& lock_file,
                                                            const std::filesystem::path& socket);

  FolderClaim(FolderClaim&& other) noexcept;
  FolderClaim& operator=(FolderClaim&& other) noexcept;
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;
  ~FolderClaim();

 private:
  explicit FolderClaim(int lock) : m_lock(lock) {}
  int m_lock = -1;
};

// The launch socket that the holder of the folder claim wrote into its lock file; empty when none
// is written (yet) or the file cannot be read.
[[nodiscard]] std::filesystem::path folder_claim_socket(const std::filesystem::path& lock_file);

[[nodiscard]] std::string encode_launch_message(const LaunchMessage& message);
[[nodiscard]] selvanite::Result<LaunchMessage> decode_launch_message(std::string_view json);

// Second launch: sends the message and waits for the acknowledgement, all within the timeout.
// Connection attempts are repeated until then, since the running instance may hold the lock before
// it listens, or have a full queue of launches it has not taken yet. A listener of another user is
// refused before anything is sent.
selvanite::Result<void> hand_over(const std::filesystem::path& socket, const LaunchMessage& message,
                                  std::chrono::milliseconds timeout);

struct ReceiveRules {
  uid_t uid;  // the only user whose launches are taken
  std::size_t max_size = max_launch_message_size;
  std::chrono::milliseconds timeout{2000};  // for the whole message
};

// Serves the listening socket on a thread of its own (GLib's socket service on a main context of
// its own) until destroyed. Connections are served side by side, each for at most rules.timeout,
// so launches that never finish their message do not hold up the next one. A message that passes
// the checks (the peer's user, the size limit, the shape) goes to on_message; when that takes it
// (true), the sender gets its acknowledgement. Refusals are logged and have no other effect.
class LaunchListener {
 public:
  using OnMessage = std::function<bool(LaunchMessage message)>;

  static selvanite::Result<std::unique_ptr<LaunchListener>> start(int listening_socket, ReceiveRules rules,
                                                                  OnMessage on_message);
  LaunchListener(const LaunchListener&) = delete;
  LaunchListener& operator=(const LaunchListener&) = delete;
  ~LaunchListener();

 private:
  struct State;
  explicit LaunchListener(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

}  // namespace shell::plugins
