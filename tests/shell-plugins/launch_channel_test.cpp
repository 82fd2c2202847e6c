// The single-instance claim and the hand-over of a second launch, in one process and between two.
#include "plugins/launch_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>

#include "scratch_folder.h"
#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"
#include "support/process.h"

namespace {

using namespace std::chrono_literals;
using shell::plugins::ClaimPaths;
using shell::plugins::InstanceClaim;
using shell::plugins::LaunchListener;
using shell::plugins::LaunchMessage;

constexpr auto patience = 10s;  // bounds a failure; a passing test never waits this long
// A launch is a whole process start: under the sanitizers that is about a third of a second of CPU
// (mostly the loader relocating the GUI libraries), and the sanitized tests run at the lowest
// priority beside the rest of CI, where a start has been seen to take over 10 s.
constexpr auto launch_patience = 60s;

// Messages the listener took, in order.
class Inbox {
 public:
  LaunchListener::OnMessage taker() {
    return [this](LaunchMessage message) {
      const std::lock_guard lock(m_mutex);
      m_messages.push_back(std::move(message));
      return true;
    };
  }
  std::vector<LaunchMessage> messages() {
    const std::lock_guard lock(m_mutex);
    return m_messages;
  }

 private:
  std::mutex m_mutex;
  std::vector<LaunchMessage> m_messages;
};

class LaunchChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    m_paths = shell::plugins::claim_paths(m_folder.path(), "app.selvanite.test");
    auto claim = InstanceClaim::take(m_paths);
    ASSERT_TRUE(claim.has_value()) << claim.error().text;
    ASSERT_TRUE(claim->has_value());
    m_claim.emplace(std::move(**claim));
  }

  void listen(uid_t uid) {
    auto listener = LaunchListener::start(m_claim->listening_socket(), {uid}, m_inbox.taker());
    ASSERT_TRUE(listener.has_value()) << listener.error().text;
    m_listener = std::move(*listener);
  }

  // A raw client: sends the bytes, then reports whether an acknowledgement came back.
  bool send_raw(const std::string& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, m_paths.socket.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // The listener may stop reading early (oversized); what it leaves unread does not matter.
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    char answer = 0;
    const ssize_t n = recv(fd, &answer, 1, 0);  // the listener answers or closes
    close(fd);
    return n == 1 && answer == 1;
  }

  // A connection that sends nothing (or only the start of a message) and stays open.
  int connect_idle(const std::string& bytes = "") const {
    const auto address = shell::plugins::launch_address(m_paths.socket);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length), 0);
    if (!bytes.empty()) {
      EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    return fd;
  }

  static std::string frame(std::uint32_t size, const std::string& body) {
    std::string bytes{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                      static_cast<char>(size)};
    return bytes + body;
  }

  plugins_test::ScratchFolder m_folder;
  ClaimPaths m_paths;
  std::optional<InstanceClaim> m_claim;
  Inbox m_inbox;
  std::unique_ptr<LaunchListener> m_listener;
};

TEST_F(LaunchChannel, OneClaimAtATime) {
  auto second = InstanceClaim::take(m_paths);
  ASSERT_TRUE(second.has_value()) << second.error().text;
  EXPECT_FALSE(second->has_value());
  struct stat info {};
  ASSERT_EQ(stat(m_paths.socket.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  m_claim.reset();  // the instance exits
  EXPECT_FALSE(std::filesystem::exists(m_paths.socket));
  auto next = InstanceClaim::take(m_paths);
  ASSERT_TRUE(next.has_value());
  EXPECT_TRUE(next->has_value());
}

TEST_F(LaunchChannel, HandsArgumentsAndFolderOver) {
  listen(getuid());
  const LaunchMessage messages[] = {
      {{"/usr/bin/selvanite"}, "/home/player"},
      {{"/usr/bin/selvanite", "tavelrune://auth-callback?code=x"}, "/"},
      {{"selvanite", "--minimized", "a b", "ünïcödé", ""}, "/tmp/with space"},
  };
  for (const auto& message : messages) {
    const auto handed = shell::plugins::hand_over(m_paths.socket, message, patience);
    ASSERT_TRUE(handed.has_value()) << handed.error().text;
  }
  // Each hand-over returned after the instance took its message.
  EXPECT_EQ(m_inbox.messages(), std::vector<LaunchMessage>(std::begin(messages), std::end(messages)));
}

TEST_F(LaunchChannel, RefusesBadMessagesAndServesTheNextLaunch) {
  listen(getuid());
  struct BadCase {
    const char* name;
    std::string bytes;
  };
  const std::string oversized(shell::plugins::max_launch_message_size + 1, 'x');
  const BadCase cases[] = {
      {"over the size limit", frame(static_cast<std::uint32_t>(oversized.size()), oversized)},
      {"length far over the limit, no body", frame(0xFFFFFFFFu, "")},
      {"not JSON", frame(5, "hello")},
      {"not the message's shape", frame(9, R"({"a":[1]})")},
      {"an argument that is not a text", frame(24, R"({"args":[1],"cwd":"/x"})")},
      {"cut short", frame(100, R"({"args":[],"cwd":"/"})")},
      {"nothing at all", ""},
  };
  for (const auto& c : cases) EXPECT_FALSE(send_raw(c.bytes)) << c.name;
  EXPECT_TRUE(m_inbox.messages().empty());

  const LaunchMessage good{{"selvanite", "tavelrune://x"}, "/"};
  ASSERT_TRUE(shell::plugins::hand_over(m_paths.socket, good, patience));
  EXPECT_EQ(m_inbox.messages(), std::vector<LaunchMessage>{good});
}

TEST_F(LaunchChannel, LaunchesThatNeverFinishHoldUpNoOtherAndEndAtTheirLimit) {
  const auto idle_connections = [&] {
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(connect_idle(i % 2 == 0 ? "" : frame(40, R"({"args":)")));
    return idle;
  };
  {
    // Each idle connection may take the whole patience: served one after another, they would
    // outlast the hand-over's own time limit.
    auto listener = LaunchListener::start(m_claim->listening_socket(), {getuid(), 1024, patience}, m_inbox.taker());
    ASSERT_TRUE(listener.has_value()) << listener.error().text;
    const auto idle = idle_connections();
    const LaunchMessage message{{"selvanite", "tavelrune://x"}, "/"};
    const auto handed = shell::plugins::hand_over(m_paths.socket, message, patience / 2);
    ASSERT_TRUE(handed.has_value()) << handed.error().text;
    EXPECT_EQ(m_inbox.messages(), std::vector<LaunchMessage>{message});
    for (const int fd : idle) close(fd);
  }
  // Past its limit the listener closes a connection unacknowledged.
  auto listener = LaunchListener::start(m_claim->listening_socket(), {getuid(), 1024, 50ms}, m_inbox.taker());
  ASSERT_TRUE(listener.has_value()) << listener.error().text;
  for (const int fd : idle_connections()) {
    char answer = 0;
    EXPECT_EQ(recv(fd, &answer, 1, 0), 0);
    close(fd);
  }
  EXPECT_EQ(m_inbox.messages().size(), 1u);
}

// An instance that takes no connections (stopped, or stuck): once its queue is full a launch still
// ends at its time limit.
TEST_F(LaunchChannel, ALaunchToAnInstanceThatTakesNoConnectionsEndsAtItsLimit) {
  const auto address = shell::plugins::launch_address(m_paths.socket);
  std::vector<int> queued;
  for (;;) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
      EXPECT_EQ(errno, EAGAIN);
      close(fd);
      break;
    }
    queued.push_back(fd);
  }
  auto handed = std::async(std::launch::async, [&] {
    return shell::plugins::hand_over(m_paths.socket, {{"selvanite"}, "/"}, 200ms);
  });
  const bool ended = handed.wait_for(patience) == std::future_status::ready;
  // Taking one connection off the queue frees a launch stuck waiting for room, so it ends either way.
  close(accept4(m_claim->listening_socket(), nullptr, nullptr, SOCK_CLOEXEC));
  const auto result = handed.get();
  for (const int fd : queued) close(fd);
  ASSERT_TRUE(ended);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().text.find("cannot reach the running instance"), std::string::npos) << result.error().text;
}

TEST_F(LaunchChannel, RefusesALaunchOfAnotherUser) {
  listen(getuid() + 1);  // as if this process ran for someone else
  const auto handed = shell::plugins::hand_over(m_paths.socket, {{"selvanite"}, "/"}, patience);
  ASSERT_FALSE(handed.has_value());
  EXPECT_NE(handed.error().text.find("did not take"), std::string::npos) << handed.error().text;
  EXPECT_TRUE(m_inbox.messages().empty());
}

// On an abstract socket no file right keeps another user out: whoever listens there first would be
// handed the arguments (a sign-in code among them) unless the launch checks who listens.
TEST(LaunchAddress, ALaunchIsNotHandedToAListenerOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  const std::filesystem::path socket_path = "/" + std::string(120, 'a') + "/app.selvanite.test.sock";
  const auto address = shell::plugins::launch_address(socket_path);
  ASSERT_TRUE(address.abstract);
  std::array<int, 2> ready{};
  ASSERT_EQ(pipe(ready.data()), 0);
  const pid_t squatter = fork();
  if (squatter == 0) {
    // Only calls that are safe after a fork of a threaded process.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0 || listen(fd, 4) != 0) {
      _exit(1);
    }
    const char byte = 1;
    (void)!write(ready[1], &byte, 1);
    for (;;) pause();
  }
  ASSERT_GT(squatter, 0);
  close(ready[1]);
  char byte = 0;
  const bool listening = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  std::optional<selvanite::Result<void>> handed;
  if (listening) handed = shell::plugins::hand_over(socket_path, {{"selvanite", "tavelrune://x?code=secret"}, "/"}, 2s);
  kill(squatter, SIGKILL);
  waitpid(squatter, nullptr, 0);
  ASSERT_TRUE(listening);
  ASSERT_FALSE(handed->has_value());
  EXPECT_NE(handed->error().text.find("runs for another user (uid 65534)"), std::string::npos) << handed->error().text;
}

TEST_F(LaunchChannel, AnInstanceThatDoesNotTakeTheMessageRefusesIt) {
  auto listener = LaunchListener::start(m_claim->listening_socket(), {getuid()}, [](LaunchMessage) { return false; });
  ASSERT_TRUE(listener.has_value());
  EXPECT_FALSE(shell::plugins::hand_over(m_paths.socket, {{"selvanite"}, "/"}, patience).has_value());
}

TEST(LaunchAddress, ThePathOrAnAbstractNameWhenThePathIsTooLong) {
  const auto near = shell::plugins::launch_address("/run/user/1000/app.selvanite.sock");
  EXPECT_FALSE(near.abstract);
  EXPECT_STREQ(near.address.sun_path, "/run/user/1000/app.selvanite.sock");
  EXPECT_EQ(near.shown, "/run/user/1000/app.selvanite.sock");

  const std::string deep = "/" + std::string(120, 'd') + "/app.selvanite.sock";
  const auto far = shell::plugins::launch_address(deep);
  EXPECT_TRUE(far.abstract);
  EXPECT_EQ(far.address.sun_path[0], '\0');
  ASSERT_EQ(far.shown.size(), 1 + 17 + 64u);
  EXPECT_EQ(far.shown.substr(0, 18), "@selvanite-launch-");
  EXPECT_EQ(far.length, offsetof(sockaddr_un, sun_path) + far.shown.size());
  // The same path always gives the same name, another path another.
  EXPECT_EQ(shell::plugins::launch_address(deep).shown, far.shown);
  EXPECT_NE(shell::plugins::launch_address(deep + "x").shown, far.shown);
}

TEST(LaunchMessages, RoundTripAndRefusals) {
  const LaunchMessage message{{"/p", "tavelrune://x?y=\"z\"", "\t"}, "/c"};
  EXPECT_EQ(shell::plugins::decode_launch_message(shell::plugins::encode_launch_message(message)), message);
  // Bytes that are not UTF-8 travel as replacement characters.
  const auto lossy =
      shell::plugins::decode_launch_message(shell::plugins::encode_launch_message({{"/p", "a\xff"}, "/"}));
  ASSERT_TRUE(lossy.has_value());
  EXPECT_EQ(lossy->args[1], "a\xEF\xBF\xBD");
  for (const char* bad : {"", "[]", R"({"args":"x","cwd":"/"})", R"({"args":[],"cwd":5})", R"({"args":[]})"}) {
    EXPECT_FALSE(shell::plugins::decode_launch_message(bad).has_value()) << bad;
  }
}

TEST(ClaimFolder, RuntimeFolderOrAPrivateFolderUnderTmp) {
  plugins_test::ScratchFolder folder;
  folder.set_env("XDG_RUNTIME_DIR", folder.path().string());
  EXPECT_EQ(shell::plugins::claim_folder("app.selvanite.test"), folder.path());

  // Without a usable runtime folder: /tmp/IDENTIFIER-UID, private.
  const std::string identifier = "app.selvanite.test-" + std::to_string(getpid());
  const std::filesystem::path fallback = "/tmp/" + identifier + "-" + std::to_string(getuid());
  for (const char* runtime : {"relative/path", "/nonexistent/runtime"}) {
    folder.set_env("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(shell::plugins::claim_folder(identifier), fallback) << runtime;
  }
  struct stat info {};
  ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  chmod(fallback.c_str(), 0755);
  EXPECT_EQ(shell::plugins::claim_folder(identifier), fallback);
  ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  std::filesystem::remove(fallback);

  // A link planted there is refused.
  std::filesystem::create_directory_symlink(folder.path(), fallback);
  EXPECT_FALSE(shell::plugins::claim_folder(identifier).has_value());
  std::filesystem::remove(fallback);
}

// ---- Two processes ------------------------------------------------------------------------------

class SecondLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder.set_env("XDG_RUNTIME_DIR", m_folder.path().string());
    m_folder.set_env("XDG_DATA_HOME", (m_folder.path() / "data").string());
    std::filesystem::create_directories(m_folder.path() / "cwd of the launch");
  }

  // The running instance's app, on the same data folder as the launches.
  [[nodiscard]] std::shared_ptr<shell::testing::FakeApp> running_app() const {
    shell::Context context;
    context.identifier = m_identifier;
    auto fake = std::make_shared<shell::testing::FakeApp>(context);
    fake->set_data_dir(data_folder());
    return fake;
  }
  [[nodiscard]] std::filesystem::path data_folder() const { return m_folder.path() / "data" / m_identifier; }

  // Runs the probe as a launch of the program; its exit code. `runtime` replaces XDG_RUNTIME_DIR
  // (an empty text: unset).
  std::optional<int> launch(const std::vector<std::string>& args, std::optional<std::string> runtime = {}) {
    std::vector<std::string> argv{SELV_SINGLE_INSTANCE_PROBE, m_identifier};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = selv_test::current_environment();
    if (runtime && runtime->empty()) env.erase("XDG_RUNTIME_DIR");
    if (runtime && !runtime->empty()) env["XDG_RUNTIME_DIR"] = *runtime;
    // The probe's working directory is the folder a second launch reports.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.path() / "cwd of the launch");
    selv_test::Process probe(argv, env, m_folder.path() / "probe.log");
    std::filesystem::current_path(here);
    auto code = probe.wait(launch_patience);
    m_log = probe.log_text();
    return code;
  }

  plugins_test::ScratchFolder m_folder;
  std::string m_identifier = "app.selvanite.test";
  std::string m_log;
  std::optional<shell::plugins::FolderClaim> m_held;
  int m_raw_lock = -1;
};

TEST_F(SecondLaunch, HandsOverExitsZeroAndTheRunningInstanceRunsTheHandler) {
  auto fake = running_app();
  std::vector<std::pair<std::vector<std::string>, std::string>> calls;
  auto plugin =
      shell::make_single_instance([&](const shell::AppHandle&, std::vector<std::string> args, std::string cwd) {
        calls.emplace_back(std::move(args), std::move(cwd));
      });
  ASSERT_TRUE(plugin->start(shell::AppHandle(fake)));

  EXPECT_EQ(launch({"tavelrune://auth-callback?code=x"}), 0) << m_log;
  EXPECT_EQ(launch({}), 0) << m_log;
  // The handler runs on the event-loop thread, not on the listener's.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(fake->run_pending(), 2u);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, (std::vector<std::string>{SELV_SINGLE_INSTANCE_PROBE, "tavelrune://auth-callback?code=x"}));
  EXPECT_EQ(calls[0].second, (m_folder.path() / "cwd of the launch").string());
  EXPECT_EQ(calls[1].first, (std::vector<std::string>{SELV_SINGLE_INSTANCE_PROBE}));

  plugin.reset();  // the running instance exits: the next launch is a first one
  EXPECT_EQ(launch({}), 3) << m_log;
}

TEST_F(SecondLaunch, IdleConnectionsDoNotStopARealLaunch) {
  auto plugin = shell::make_single_instance({});
  auto fake = running_app();
  ASSERT_TRUE(plugin->start(shell::AppHandle(fake)));
  const auto address =
      shell::plugins::launch_address(shell::plugins::claim_paths(m_folder.path(), m_identifier).socket);
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(connect(idle.back(), reinterpret_cast<const sockaddr*>(&address.address), address.length), 0);
  }
  EXPECT_EQ(launch({"tavelrune://auth-callback?code=x"}), 0) << m_log;
  for (const int fd : idle) close(fd);
  // The launch's work holds the app: it must run for both to be freed.
  EXPECT_EQ(fake->run_pending(), 1u);
}

TEST_F(SecondLaunch, ARuntimeFolderTooDeepForASocketPathServesOnAnAbstractSocket) {
  const auto deep = m_folder.path() / std::string(60, 'r') / std::string(60, 'u');
  std::filesystem::create_directories(deep);
  m_folder.set_env("XDG_RUNTIME_DIR", deep.string());
  auto fake = running_app();
  int calls = 0;
  auto plugin = shell::make_single_instance([&](const shell::AppHandle&, auto, auto) { ++calls; });
  const auto started = plugin->start(shell::AppHandle(fake));
  ASSERT_TRUE(started) << started.error().text;
  EXPECT_EQ(launch({}), 0) << m_log;
  EXPECT_EQ(fake->run_pending(), 1u);
  EXPECT_EQ(calls, 1);
  plugin.reset();  // the abstract name goes with its listener
  EXPECT_EQ(launch({}), 3) << m_log;
}

TEST_F(SecondLaunch, AStaleSocketWithoutAHolderIsTakenOver) {
  const auto paths = shell::plugins::claim_paths(m_folder.path(), m_identifier);
  {
    // What a crashed instance leaves: a bound socket file nobody listens on.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, paths.socket.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
    plugins_test::write_text(paths.lock, "");
  }
  EXPECT_EQ(launch({}), 3) << m_log;
}

// Launches whose runtime folders differ (or one without any) meet on their data folder: they hand
// over to the instance that runs on it, and after it the next launch is a first one.
TEST_F(SecondLaunch, ALaunchWithAnotherRuntimeFolderHandsOverToTheInstanceOnItsDataFolder) {
  // Its own name: a launch without a runtime folder claims one under /tmp, which other runs of
  // these tests on the machine would share.
  m_identifier += "-" + std::to_string(getpid());
  const std::filesystem::path tmp_claims = "/tmp/" + m_identifier + "-" + std::to_string(getuid());
  const auto other_runtime = m_folder.path() / "other runtime";
  std::filesystem::create_directories(other_runtime);
  auto fake = running_app();
  int calls = 0;
  auto plugin = shell::make_single_instance([&](const shell::AppHandle&, auto, auto) { ++calls; });
  const auto started = plugin->start(shell::AppHandle(fake));
  ASSERT_TRUE(started) << started.error().text;

  EXPECT_EQ(launch({"tavelrune://auth-callback?code=x"}, other_runtime.string()), 0) << m_log;
  EXPECT_EQ(launch({}, ""), 0) << m_log;  // no runtime folder: one under /tmp
  EXPECT_EQ(fake->run_pending(), 2u);
  EXPECT_EQ(calls, 2);

  plugin.reset();
  EXPECT_EQ(launch({}, other_runtime.string()), 3) << m_log;
  std::error_code ignored;
  std::filesystem::remove_all(tmp_claims, ignored);
}

// An instance on the data folder that a launch cannot reach: the launch does not run beside it,
// but ends with the start-up failure and says why.
TEST_F(SecondLaunch, ALaunchThatCannotReachTheInstanceOnItsDataFolderDoesNotRun) {
  const auto other_runtime = m_folder.path() / "other runtime";
  std::filesystem::create_directories(other_runtime);
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& lock_file)> holder;
    std::string why;
  };
  const auto lock_file = data_folder() / "instance.lock";
  const Case cases[] = {
      {"it listens nowhere any more",
       [&](const std::filesystem::path&) {
         auto claim = shell::plugins::FolderClaim::take(lock_file, m_folder.path() / "gone.sock");
         ASSERT_TRUE(claim && claim->has_value());
         m_held.emplace(std::move(**claim));
       },
       "this launch cannot reach it"},
      {"it says nothing of where it listens",
       [&](const std::filesystem::path&) {
         std::filesystem::create_directories(lock_file.parent_path());
         m_raw_lock = open(lock_file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
         ASSERT_EQ(flock(m_raw_lock, LOCK_EX | LOCK_NB), 0);
       },
       "does not say where it listens"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.holder(lock_file);
    EXPECT_EQ(launch({}, other_runtime.string()), 101) << m_log;
    EXPECT_NE(m_log.find("another instance runs on the data folder " + data_folder().string()), std::string::npos)
        << m_log;
    EXPECT_NE(m_log.find(c.why), std::string::npos) << m_log;
    m_held.reset();
    if (m_raw_lock >= 0) close(m_raw_lock);
    m_raw_lock = -1;
  }
  EXPECT_EQ(launch({}, other_runtime.string()), 3) << m_log;  // released: a first launch
}

}  // namespace
