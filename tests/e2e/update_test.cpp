// Updates in the real program (a copy whose release endpoint is a server on loopback and whose
// key is the build's): the update thread's check at start, the pending installer the pages see,
// the Update button, and the installer started by a click or by closing the main window.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "hosted_stand_in.h"
#include "support/process.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "support/x_windows.h"
#include "tools/fake_web_service.h"
#include "tools/installer_record.h"
#include "tools/release_signing.h"

namespace {

using namespace std::chrono_literals;
using e2e::eventually;
using e2e::HostedStandIn;
using nlohmann::json;
using selv_test::Environment;
using selv_test::Process;
using selv_test::TempHome;
using selv_test::WebDriver;
using selv_test::XEnvironment;
using selvanite::testing::FakeWebService;
using selvanite::testing::ScriptedAnswer;
namespace fs = std::filesystem;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);
const std::string program = SELV_PROGRAM;

// The released installer: it records how it was started into $SELV_TEST_RECORD.
const std::string installer = selvanite::testing::recording_installer("0.1.4");

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<selvanite::testing::InstallerRecord> wait_for_record(const fs::path& file) {
  return selvanite::testing::wait_for_installer_record(file, 60s);
}

class UpdateTest : public ::testing::Test {
 protected:
  UpdateTest() {
    fs::create_directories(home.root() / "tmp");
    selvanite::testing::write_bytes(installer_file, installer);
    const std::string signature = selvanite::testing::base64(
        selvanite::testing::SigningKey::existing(SELV_RELEASE_PUBLIC_KEY, SELV_RELEASE_SECRET_KEY)
            .sign_file(installer_file));
    ScriptedAnswer manifest;
    manifest.body = json{{"version", "v0.1.4"},
                         {"notes", "Faster tables"},
                         {"pub_date", "2026-03-01T10:00:00Z"},
                         {"platforms",
                          {{"linux-x86_64-run",
                            {{"url", releases.base_url() + "/dl/tavelrune-0.1.4.run"}, {"signature", signature}}}}}}
                        .dump();
    releases.route("/releases/linux/x86_64/latest.json", {manifest});
    ScriptedAnswer file;
    file.body = installer;
    file.content_type = "application/octet-stream";
    releases.route("/dl/tavelrune-0.1.4.run", {file});
  }

  // The program's environment: the update thread on, asking this test's release server,
  // installers recording into one file.
  [[nodiscard]] Environment environment(const fs::path& tmpdir) const {
    Environment env = home.environment(XEnvironment::session().display());
    env.erase("SELV_UPDATE_DISABLE");
    env["SELVANITE_API"] = web_service.base_url();
    env["SELV_TEST_RELEASE_PORT"] = std::to_string(releases.port());
    env["SELV_TEST_RECORD"] = record_file.string();
    env["TMPDIR"] = tmpdir.string();
    return env;
  }

  // The update log's lines without their time stamps, once the download has been logged.
  [[nodiscard]] std::vector<std::string> checked_lines() const {
    const fs::path log = home.root() / "state" / "app.tavelrune.tracker" / "logs" / "updates.log";
    eventually([&] { return read_text(log).find(" downloaded ") != std::string::npos; }, 60s);
    std::vector<std::string> lines;
    std::istringstream text(read_text(log));
    for (std::string line; std::getline(text, line);) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }

  [[nodiscard]] std::vector<std::string> expected_lines() const {
    return {"0.1.4 available (running 0.1.3)",
            "0.1.4 downloaded (" + std::to_string(installer.size()) +
                " bytes) \u2014 offered by the Update button, installs on quit otherwise"};
  }

  // Signs in (unless the stored session already did) and waits for the Update button.
  json update_button(WebDriver& driver) {
    const auto shows = [&](const std::string& selector) {
      try {
        return driver.execute("return document.querySelector(arguments[0]) !== null;", json::array({selector})) == true;
      } catch (const std::exception&) {
        return false;  // the page is being replaced
      }
    };
    EXPECT_TRUE(eventually([&] { return shows("#login-email") || shows("[data-testid=main-app]"); }, 60s));
    if (shows("#login-email")) e2e::sign_in(driver, e2e::stand_in_email, e2e::stand_in_password);
    return button(driver, "Update");
  }

  // The button with this label: its title and whether it is enabled; null while there is none.
  json button(WebDriver& driver, const std::string& label) {
    json found;
    eventually(
        [&] {
          try {
            found = driver.execute(R"JS(
              const button = [...document.querySelectorAll('button')].find((b) => b.textContent === arguments[0]);
              return button ? { title: button.title, disabled: button.disabled } : null;
            )JS",
                                   json::array({label}));
          } catch (const std::exception&) {
            found = nullptr;  // the page is being replaced
          }
          return !found.is_null();
        },
        60s);
    return found;
  }

  TempHome home;
  HostedStandIn stand_in{home.root()};
  FakeWebService web_service;
  FakeWebService releases;
  fs::path installer_file = home.root() / "tavelrune-0.1.4.run";
  fs::path record_file = home.root() / "installer-record";
};

TEST_F(UpdateTest, TheButtonOffersThePendingReleaseAndInstallsItWithARestart) {
  WebDriver driver(environment(home.root() / "tmp"), home.root() / "webdriver.log");
  driver.start_session(program, {"--automation"});
  EXPECT_EQ(checked_lines(), expected_lines());
  const json pending = driver.execute_async(R"JS(
    const done = arguments[0];
    window.__SELVANITE__.invoke('update_pending').then((answer) => done(JSON.stringify(answer)), done);
  )JS");
  EXPECT_EQ(pending, R"({"version":"0.1.4","notes":"Faster tables","bytes":)" + std::to_string(installer.size()) + "}");

  const json shown = update_button(driver);
  ASSERT_FALSE(shown.is_null()) << "the stand-in saw:\n" << stand_in.dump();
  EXPECT_EQ(shown, json({{"title", "Version 0.1.4\nFaster tables"}, {"disabled", false}}));

  // Clicked after the script has answered: the program may end before another answer arrives.
  driver.execute(R"JS(
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Update');
    setTimeout(() => button.click(), 0);
  )JS");
  const auto record = wait_for_record(record_file);
  ASSERT_TRUE(record) << read_text(home.root() / "webdriver.log");
  EXPECT_EQ(record->args, "/P /UPDATE /R");
  EXPECT_TRUE(record->own_session());
  // The program ends for the installer to start it again.
  EXPECT_TRUE(
      eventually([] { return !selv_test::wait_for_window(XEnvironment::session().display(), "Tavelrune", 0ms); }, 60s));
}

TEST_F(UpdateTest, AnInstallerThatCannotStartLeavesTheButtonRedAndTheReleasePending) {
  const fs::path not_a_folder = home.root() / "a-file";
  selvanite::testing::write_bytes(not_a_folder, "x");
  WebDriver driver(environment(not_a_folder), home.root() / "webdriver.log");
  driver.start_session(program, {"--automation"});
  EXPECT_EQ(checked_lines(), expected_lines());
  ASSERT_FALSE(update_button(driver).is_null()) << "the stand-in saw:\n" << stand_in.dump();

  // The page's own click (WebKitWebDriver's element click can hang while the page is busy).
  driver.execute("document.querySelector(\"button[title^='Version 0.1.4']\").click();");
  const json failed = button(driver, "Retry update");
  ASSERT_FALSE(failed.is_null());
  // The player reads a plain sentence; the program's own text goes to the page's log.
  EXPECT_EQ(failed["title"], "The update could not be started. Try again, or restart Tavelrune to have it installed.");
  EXPECT_EQ(failed["disabled"], false);
  const json pending = driver.invoke("update_pending");
  EXPECT_EQ(pending["answer"]["version"], "0.1.4") << pending.dump();
  EXPECT_FALSE(fs::exists(record_file));
}

TEST_F(UpdateTest, ClosingTheMainWindowInstallsSilentlyAndEndsWithZero) {
  Process selvanite({program}, environment(home.root() / "tmp"), home.root() / "program.log");
  EXPECT_EQ(checked_lines(), expected_lines());
  const auto window = selv_test::wait_for_window(XEnvironment::session().display(), "Tavelrune", 60s);
  ASSERT_TRUE(window) << selvanite.log_text();
  selv_test::request_close(XEnvironment::session().display(), window->id);
  EXPECT_EQ(selvanite.wait(60s), 0) << selvanite.log_text();
  const auto record = wait_for_record(record_file);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->args, "/S /UPDATE");
  EXPECT_TRUE(record->own_session());
  EXPECT_NE(selvanite.log_text().find("[updates] installing 0.1.4 on exit (" + (home.root() / "tmp").string() +
                                      "/tavelrune-update-"),
            std::string::npos)
      << selvanite.log_text();
}

}  // namespace
