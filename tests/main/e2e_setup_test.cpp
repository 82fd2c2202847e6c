// Setup seen from outside the real program: the state file read before the first page request,
// the managed states answering commands, "--minimized", and the exit code 101 of a failed setup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "support/process.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "support/x_windows.h"
#include "sync/temp_dir.h"
#include "tools/fake_web_service.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using selv_test::Environment;
using selv_test::Process;
using selv_test::TempHome;
using selv_test::WebDriver;
using selv_test::XEnvironment;
namespace fs = std::filesystem;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);
const std::string program = SELV_PROGRAM;

// The main window as the window manager lists it, minimised or not.
std::optional<selv_test::ClientWindow> find_main_window(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    for (const auto& window : selv_test::client_windows(XEnvironment::session().display())) {
      if (window.title == "Tavelrune") return window;
    }
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

// The ICCCM state of a window: "Normal", "Iconic" or "" when unknown.
std::string window_state(unsigned long window) {
  char command[160];
  std::snprintf(command, sizeof command, "xprop -display '%s' -id 0x%lx WM_STATE 2>/dev/null",
                XEnvironment::session().display().c_str(), window);
  std::FILE* pipe = ::popen(command, "r");
  if (!pipe) return "";
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  ::pclose(pipe);
  const auto at = text.find("window state: ");
  if (at == std::string::npos) return "";
  const auto start = at + 14;
  return text.substr(start, text.find('\n', start) - start);
}

// Waits until the window's state is the one wanted (the window manager sets it shortly after
// mapping); the last state seen.
std::string settled_state(unsigned long window, const std::string& wanted) {
  std::string state;
  for (int i = 0; i < 100 && state != wanted; ++i) {
    state = window_state(window);
    if (state != wanted) std::this_thread::sleep_for(100ms);
  }
  return state;
}

class SetupSeenFromOutside : public ::testing::Test {
 protected:
  [[nodiscard]] Environment environment() const { return home.environment(XEnvironment::session().display()); }
  [[nodiscard]] fs::path data_dir() const { return home.root() / "data" / "app.tavelrune.tracker"; }
  [[nodiscard]] fs::path log(const std::string& name) const { return home.root() / name; }

  TempHome home;
};

}  // namespace

TEST_F(SetupSeenFromOutside, TheStateFileIsReadAndTheStatesAnswerTheFirstRequests) {
  selvanite::testing::FakeWebService service;
  fs::create_directories(data_dir());
  selvanite::testing::write_file(data_dir() / "state.json",
                                 R"({"custom":["/nowhere/My HH"],"sent":{"/nowhere/My HH/a.txt":[1,2]}})");
  Environment env = environment();
  env["SELVANITE_API"] = service.base_url();
  WebDriver driver(env, log("webdriver.log"));
  driver.start_session(program, {"--automation"});

  const json status = driver.invoke("status");
  ASSERT_TRUE(status.contains("answer")) << status.dump();
  EXPECT_EQ(status["answer"]["api"], service.base_url());
  EXPECT_EQ(status["answer"]["signed_in"], false);
  EXPECT_EQ(status["answer"]["folders"],
            json::parse(R"([{"room":"My HH","account":"","path":"/nowhere/My HH","custom":true}])"));

  struct Case {
    std::string name;
    json args;
    json expected;
  };
  const std::vector<Case> cases = {
      {"site", json::object(), {{"answer", service.base_url()}}},
      {"set_session", {{"token", "tok-1"}}, {{"answer", nullptr}}},
      {"opponent_target", json::object(), {{"answer", nullptr}}},
      {"update_pending", json::object(), {{"answer", nullptr}}},
      {"set_hud",
       {{"on", "true"}},
       {{"rejected", "invalid args `on` for command `set_hud`: invalid type: string \"true\", expected a boolean"}}},
      {"Status", json::object(), {{"rejected", "Command Status not found"}}},
      {"set_hotkeys",
       {{"keys", {{"mark", 9}}}},
       {{"rejected", "invalid args `keys` for command `set_hotkeys`: invalid type: integer `9`, expected a string"}}},
      {"api_fetch",
       {{"method", "GET"}, {"path", "/api/admin"}},
       {{"rejected", "/api/admin: not a route Selvanite reads"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(driver.invoke(c.name, c.args), c.expected) << c.name;

  // A proxied request reaches the web service with the session token handed over above.
  const json reply = driver.invoke("api_fetch", {{"method", "GET"}, {"path", "/api/stats/games?variant=nlh"}});
  EXPECT_EQ(reply, json({{"answer", {{"status", 200}, {"content_type", "application/json"}, {"body", "{}"}}}}));
  const auto received = service.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].path, "/api/stats/games?variant=nlh");
  EXPECT_EQ(received[0].header("authorization"), "Bearer tok-1");

  // A folder change rewrites "state.json" whole, private to the user (written in the background).
  const json added = driver.invoke("add_folder", {{"path", "/other"}});
  ASSERT_TRUE(added.contains("answer")) << added.dump();
  EXPECT_EQ(added["answer"]["signed_in"], true);
  const std::string expected = R"({"custom":["/nowhere/My HH","/other"],"sent":{"/nowhere/My HH/a.txt":[1,2]}})";
  EXPECT_TRUE(XEnvironment::session().wait_until(
      [&] { return selvanite::testing::read_file(data_dir() / "state.json") == expected; }));
  struct stat info {};
  ASSERT_EQ(::stat((data_dir() / "state.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Start at logon is on and the log folder exists.
  EXPECT_TRUE(fs::is_directory(home.root() / "state" / "app.tavelrune.tracker" / "logs"));
  EXPECT_FALSE(fs::is_empty(home.root() / "config" / "autostart"));
}

TEST_F(SetupSeenFromOutside, MinimizedOnlyForTheExactArgument) {
  struct Case {
    std::vector<std::string> args;
    std::string state;
  };
  const Case cases[] = {
      {{"--minimized"}, "Iconic"},
      {{}, "Normal"},
      {{"--Minimized"}, "Normal"},
      {{"--minimized=1"}, "Normal"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Process selvanite(argv, environment(), log("program-" + std::to_string(++run) + ".log"));
    const auto window = find_main_window(60s);
    ASSERT_TRUE(window) << selvanite.log_text();
    EXPECT_EQ(settled_state(window->id, c.state), c.state);
    selv_test::request_close(XEnvironment::session().display(), window->id);
    EXPECT_EQ(selvanite.wait(30s), 0) << selvanite.log_text();
  }
}

TEST_F(SetupSeenFromOutside, AnUnresolvableFolderEndsTheProgramWith101) {
  const char* unresolvable[] = {"XDG_DATA_HOME", "XDG_STATE_HOME"};
  for (const char* variable : unresolvable) {
    SCOPED_TRACE(variable);
    Environment env = environment();
    env["HOME"] = "relative-home";  // neither the variable nor HOME gives an absolute folder
    env[variable] = "relative";
    Process selvanite({program}, env, log(std::string("failed-") + variable + ".log"));
    EXPECT_EQ(selvanite.wait(60s), 101);
    EXPECT_NE(selvanite.log_text().find("Failed to setup app: error encountered during setup hook: unknown path"),
              std::string::npos)
        << selvanite.log_text();
  }
}
