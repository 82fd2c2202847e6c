// The link opener's URL scope, its page command and an actual launch of the default handler.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plugin_call.h"
#include "plugins/opener_scope.h"
#include "scratch_folder.h"
#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"

namespace {

using shell::Json;

struct ScopeCase {
  const char* url;
  const char* with;    // nullptr: the default handler
  const char* opened;  // the URL opened, or nullptr when refused
};

TEST(OpenerScope, DefaultUrlsOnly) {
  const auto scope = shell::plugins::default_opener_scope();
  const ScopeCase cases[] = {
      {"https://example.com/account", nullptr, "https://example.com/account"},
      {"http://example.com", nullptr, "http://example.com/"},
      {"HTTPS://Example.COM/a/../b", nullptr, "https://example.com/b"},
      {"mailto:support@example.com", nullptr, "mailto:support@example.com"},
      {"tel:+1-555-0100", nullptr, "tel:+1-555-0100"},
      {"  https://example.com/x y  ", nullptr, "https://example.com/x%20y"},
      {"file:///etc/passwd", nullptr, nullptr},
      {"javascript:alert(1)", nullptr, nullptr},
      {"tavelrune://auth-callback", nullptr, nullptr},
      {"ftp://example.com/", nullptr, nullptr},
      {"/relative/path", nullptr, nullptr},
      {"not a url", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"https://example.com/", "firefox", nullptr},  // no entry names a program
  };
  for (const auto& c : cases) {
    const auto with = c.with ? std::optional<std::string_view>(c.with) : std::nullopt;
    const auto result = shell::plugins::check_open_url(scope, c.url, with);
    if (c.opened) {
      ASSERT_TRUE(result.has_value()) << c.url << ": " << result.error().text;
      EXPECT_EQ(*result, c.opened);
    } else {
      ASSERT_FALSE(result.has_value()) << c.url;
      std::string expected = "Not allowed to open url " + std::string(c.url);
      if (c.with) expected += " with " + std::string(c.with);
      EXPECT_EQ(result.error().text, expected);
    }
  }
}

TEST(OpenerScope, DenyEntriesWinAndProgramsNeedTheirName) {
  shell::ScopeLists scope = shell::plugins::default_opener_scope();
  scope.deny.push_back({{"url", "https://blocked.example/*"}});
  scope.allow.push_back({{"url", "https://docs.example/*"}, {"app", "firefox"}});
  EXPECT_FALSE(shell::plugins::check_open_url(scope, "https://blocked.example/x", std::nullopt));
  EXPECT_TRUE(shell::plugins::check_open_url(scope, "https://ok.example/x", std::nullopt));
  EXPECT_TRUE(shell::plugins::check_open_url(scope, "https://docs.example/a", "firefox"));
  EXPECT_FALSE(shell::plugins::check_open_url(scope, "https://docs.example/a", "chromium"));
  EXPECT_FALSE(shell::plugins::check_open_url(scope, "https://ok.example/x", "firefox"));
  EXPECT_FALSE(shell::plugins::check_open_url(shell::ScopeLists{}, "https://ok.example/", std::nullopt));
}

class OpenerPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder.use_as_xdg_home();
    // Only the handler below may answer: no system folders of launchers.
    m_folder.set_env("XDG_DATA_DIRS", (m_folder.path() / "nowhere").string());
    m_folder.set_env("XDG_CONFIG_DIRS", (m_folder.path() / "nowhere").string());
    m_folder.set_env("XDG_CURRENT_DESKTOP", "");
    shell::Context context;
    context.permissions.plugin_scopes.emplace("opener", shell::plugins::default_opener_scope());
    m_fake = std::make_shared<shell::testing::FakeApp>(context);
    m_opener = shell::make_opener();
    ASSERT_TRUE(m_opener->start(app()));
  }
  [[nodiscard]] shell::AppHandle app() const { return shell::AppHandle(m_fake); }

  // Installs a default https handler that writes its argument into a named pipe.
  std::filesystem::path install_https_handler() {
    const auto fifo = m_folder.path() / "opened.fifo";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto script = m_folder.path() / "handler.sh";
    plugins_test::write_text(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + fifo.string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    plugins_test::write_text(m_folder.path() / "data/applications/test-browser.desktop",
                             "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + script.string() +
                                 " %u\nMimeType=x-scheme-handler/https;\n");
    plugins_test::write_text(m_folder.path() / "config/mimeapps.list",
                             "[Default Applications]\nx-scheme-handler/https=test-browser.desktop;\n");
    return fifo;
  }

  plugins_test::ScratchFolder m_folder;
  std::shared_ptr<shell::testing::FakeApp> m_fake;
  std::unique_ptr<shell::Opener> m_opener;
};

TEST_F(OpenerPlugin, OpensAnHttpsUrlWithTheDefaultHandler) {
  const auto fifo = install_https_handler();
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  plugins_test::CallRecorder calls;
  ASSERT_TRUE(calls.call(*m_opener, app(), "open_url", {{"url", "https://example.com/account"}}, "opponent"));
  ASSERT_TRUE(calls.last()->ok) << calls.last()->value;
  EXPECT_EQ(calls.last()->value, nullptr);
  std::string line;
  pollfd entry{reader, POLLIN, 0};
  for (char c = 0; c != '\n';) {
    ASSERT_GT(poll(&entry, 1, 10000), 0) << "the handler did not run";
    const ssize_t n = read(reader, &c, 1);
    if (n == 1 && c != '\n') line += c;
  }
  close(reader);
  EXPECT_EQ(line, "https://example.com/account");
}

TEST_F(OpenerPlugin, RefusalsAndArgumentErrors) {
  struct CallCase {
    Json args;
    std::string rejection;
  };
  const CallCase cases[] = {
      {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
      {{{"url", "file:///etc/passwd"}, {"with", "xterm"}}, "Not allowed to open url file:///etc/passwd with xterm"},
      {{{"url", "https://example.com/"}, {"with", "firefox"}},
       "Not allowed to open url https://example.com/ with firefox"},
      {Json::object(), "missing field `url`"},
      {{{"url", 5}}, "invalid type: integer `5`, expected a string"},
      {{{"url", "https://x/"}, {"with", true}}, "invalid type: boolean `true`, expected a string"},
  };
  for (const auto& c : cases) {
    plugins_test::CallRecorder calls;
    ASSERT_TRUE(calls.call(*m_opener, app(), "open_url", c.args));
    ASSERT_FALSE(calls.last()->ok) << c.args;
    EXPECT_EQ(calls.last()->value, c.rejection) << c.args;
  }
  plugins_test::CallRecorder calls;
  EXPECT_FALSE(calls.call(*m_opener, app(), "open_path", {{"path", "/"}}));
}

TEST_F(OpenerPlugin, ALaunchFailureIsAnErrorValue) {
  // No handler for mailto in this empty desktop.
  const auto result = m_opener->open_url("mailto:someone@example.com");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().text.starts_with("Failed to open url mailto:someone@example.com")) << result.error().text;
}

TEST_F(OpenerPlugin, BringsTheClickRuleToEveryPage) {
  const std::string script = m_opener->init_script();
  EXPECT_NE(script.find("plugin:opener|open_url"), std::string::npos);
  EXPECT_NE(script.find("__SELVANITE__"), std::string::npos);
}

}  // namespace
