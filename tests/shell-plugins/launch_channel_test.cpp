// The single-instance claim and the hand-over of a second launch, in one process and between two.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "plugins/launch_channel.h"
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

  static std::string frame(std::uint32_t size, const std::string& body) {
    std::string bytes{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                      static_cast<char>(size >> 8), static_cast<char>(size)};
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

TEST_F(LaunchChannel, RefusesALaunchOfAnotherUser) {
  listen(getuid() + 1);  // as if this process ran for someone else
  const auto handed = shell::plugins::hand_over(m_paths.socket, {{"selvanite"}, "/"}, patience);
  ASSERT_FALSE(handed.has_value());
  EXPECT_NE(handed.error().text.find("did not take"), std::string::npos) << handed.error().text;
  EXPECT_TRUE(m_inbox.messages().empty());
}

TEST_F(LaunchChannel, AnInstanceThatDoesNotTakeTheMessageRefusesIt) {
  auto listener = LaunchListener::start(m_claim->listening_socket(), {getuid()},
                                        [](LaunchMessage) { return false; });
  ASSERT_TRUE(listener.has_value());
  EXPECT_FALSE(shell::plugins::hand_over(m_paths.socket, {{"selvanite"}, "/"}, patience).has_value());
}

TEST(LaunchMessages, RoundTripAndRefusals) {
  const LaunchMessage message{{"/p", "tavelrune://x?y=\"z\"", "\t"}, "/c"};
  EXPECT_EQ(shell::plugins::decode_launch_message(shell::plugins::encode_launch_message(message)),
            message);
  // Bytes that are not UTF-8 travel as replacement characters.
  const auto lossy = shell::plugins::decode_launch_message(
      shell::plugins::encode_launch_message({{"/p", "a\xff"}, "/"}));
  ASSERT_TRUE(lossy.has_value());
  EXPECT_EQ(lossy->args[1], "a\xEF\xBF\xBD");
  for (const char* bad : {"", "[]", R"({"args":"x","cwd":"/"})", R"({"args":[],"cwd":5})",
                          R"({"args":[]})"}) {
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
    std::filesystem::create_directories(m_folder.path() / "cwd of the launch");
  }

  // Runs the probe as a launch of the program; its exit code.
  std::optional<int> launch(const std::vector<std::string>& args) {
    std::vector<std::string> argv{SELV_SINGLE_INSTANCE_PROBE, m_identifier};
    argv.insert(argv.end(), args.begin(), args.end());
    // The probe's working directory is the folder a second launch reports.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.path() / "cwd of the launch");
    selv_test::Process probe(argv, selv_test::current_environment(), m_folder.path() / "probe.log");
    std::filesystem::current_path(here);
    auto code = probe.wait(patience);
    m_log = probe.log_text();
    return code;
  }

  plugins_test::ScratchFolder m_folder;
  std::string m_identifier = "app.selvanite.test";
  std::string m_log;
};

TEST_F(SecondLaunch, HandsOverExitsZeroAndTheRunningInstanceRunsTheHandler) {
  shell::Context context;
  context.identifier = m_identifier;
  auto fake = std::make_shared<shell::testing::FakeApp>(context);
  std::vector<std::pair<std::vector<std::string>, std::string>> calls;
  auto plugin = shell::make_single_instance(
      [&](const shell::AppHandle&, std::vector<std::string> args, std::string cwd) {
        calls.emplace_back(std::move(args), std::move(cwd));
      });
  ASSERT_TRUE(plugin->start(shell::AppHandle(fake)));

  EXPECT_EQ(launch({"tavelrune://auth-callback?code=x"}), 0) << m_log;
  EXPECT_EQ(launch({}), 0) << m_log;
  // The handler runs on the event-loop thread, not on the listener's.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(fake->run_pending(), 2u);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first,
            (std::vector<std::string>{SELV_SINGLE_INSTANCE_PROBE, "tavelrune://auth-callback?code=x"}));
  EXPECT_EQ(calls[0].second, (m_folder.path() / "cwd of the launch").string());
  EXPECT_EQ(calls[1].first, (std::vector<std::string>{SELV_SINGLE_INSTANCE_PROBE}));

  plugin.reset();  // the running instance exits: the next launch is a first one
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

}  // namespace
