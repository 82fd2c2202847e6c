// Sign-in in the real program: its embedded main page signs in by password against a local
// stand-in for the hosted service, and the program then holds the session token that service
// issued (seen from outside: the stand-in's record and the web service the program calls).
#include <gtest/gtest.h>

#include <chrono>

#include "hosted_stand_in.h"
#include "support/process.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "tools/fake_web_service.h"

namespace {

using namespace std::chrono_literals;
using e2e::eventually;
using e2e::HostedStandIn;
using nlohmann::json;
using selv_test::Environment;
using selv_test::TempHome;
using selv_test::WebDriver;
using selv_test::XEnvironment;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

const std::string program = SELV_PROGRAM;
const std::string stand_in_key = SELV_STAND_IN_KEY;
const std::string page_origin = "selvanite://localhost";
const std::string& email = e2e::stand_in_email;
const std::string& password = e2e::stand_in_password;

class SignInTest : public ::testing::Test {
 protected:
  [[nodiscard]] Environment environment() const {
    Environment env = home.environment(XEnvironment::session().display());
    env["SELVANITE_API"] = web_service.base_url();
    return env;
  }

  void start(std::vector<std::string> args = {"--automation"}) {
    driver = std::make_unique<WebDriver>(environment(), home.root() / "webdriver.log");
    driver->start_session(program, args);
  }

  [[nodiscard]] bool page_shows(const std::string& selector) {
    return driver->execute("return document.querySelector(arguments[0]) !== null;", json::array({selector})) == true;
  }

  // The program's status (an empty object when it answers none).
  [[nodiscard]] json status() {
    const json reply = driver->invoke("status");
    const json answer = reply.value("answer", json::object());
    return answer.is_object() ? answer : json::object();
  }

  void sign_in(const std::string& with_email, const std::string& with_password) {
    e2e::sign_in(*driver, with_email, with_password);
  }

  [[nodiscard]] std::string alert_text() {
    const json text = driver->execute(
        "const alert = document.querySelector('[role=alert]');"
        "return alert ? alert.textContent : null;");
    return text.is_string() ? text.get<std::string>() : "";
  }

  TempHome home;
  HostedStandIn stand_in{home.root()};
  selvanite::testing::FakeWebService web_service;
  std::unique_ptr<WebDriver> driver;
};

TEST_F(SignInTest, PasswordSignInHandsTheIssuedTokenToTheProgram) {
  start();
  ASSERT_TRUE(eventually([&] { return page_shows("#login-email"); }, 60s)) << "no login card; the stand-in saw:\n"
                                                                           << stand_in.dump();
  EXPECT_EQ(status().value("signed_in", true), false);

  // A wrong password: the service's message, and the program stays signed out.
  sign_in(email, "wrong");
  EXPECT_TRUE(eventually([&] { return alert_text() == "Invalid login credentials"; }, 30s))
      << "alert: " << alert_text() << "\nthe stand-in saw:\n"
      << stand_in.dump();
  EXPECT_EQ(status().value("signed_in", true), false);

  sign_in(email, password);
  ASSERT_TRUE(eventually([&] { return status().value("signed_in", false); }, 60s))
      << "alert: " << alert_text() << "\nthe stand-in saw:\n"
      << stand_in.dump();
  EXPECT_TRUE(eventually([&] { return page_shows("[data-testid=main-app]"); }, 30s));

  // The stand-in saw both password grants, from the page's origin with its key, the browser's
  // pre-flight included, and issued one token.
  const auto grants = stand_in.recorded("request", "POST", "/auth/v1/token");
  ASSERT_EQ(grants.size(), 2u) << stand_in.dump();
  for (const json& grant : grants) EXPECT_EQ(grant.value("query", ""), "?grant_type=password");
  const std::string typed[] = {"wrong", password};
  for (std::size_t i = 0; i < grants.size(); ++i) {
    EXPECT_EQ(grants[i]["body"].value("email", ""), email) << grants[i].dump();
    EXPECT_EQ(grants[i]["body"].value("password", ""), typed[i]) << grants[i].dump();
  }

  const auto answers = stand_in.recorded("answer", "POST", "/auth/v1/token");
  ASSERT_EQ(answers.size(), 2u) << stand_in.dump();
  EXPECT_EQ(answers[0].value("status", 0), 400);
  EXPECT_EQ(answers[1].value("status", 0), 200);
  for (const json& answer : answers) {
    EXPECT_EQ(answer.value("origin", ""), page_origin);
    EXPECT_EQ(answer.value("apikey", ""), stand_in_key);
  }
  EXPECT_FALSE(stand_in.recorded("answer", "OPTIONS", "/auth/v1/token").empty()) << stand_in.dump();
  const std::string token = answers[1]["reply"].value("access_token", "");
  ASSERT_TRUE(token.starts_with("ey")) << answers[1].dump();
  const std::string bearer = "Bearer " + token;

  // After signing in the page reads its stored settings with that session.
  EXPECT_TRUE(eventually(
      [&] {
        for (const json& read : stand_in.recorded("request", "GET", "/rest/v1/user_viewer_prefs")) {
          if (read.value("authorization", "") == bearer) return true;
        }
        return false;
      },
      30s))
      << stand_in.dump();

  // The program holds the issued token: a proxied call that names none carries it to the web
  // service.
  const std::string check = "/api/stats/games?variant=signin-check";
  const json reply = driver->invoke("api_fetch", {{"method", "GET"}, {"path", check}});
  ASSERT_TRUE(reply.contains("answer")) << reply.dump();
  bool carried = false;
  for (const auto& request : web_service.requests()) {
    if (request.path == check) {
      carried = true;
      EXPECT_EQ(request.header("authorization"), bearer);
    } else if (const auto authorization = request.header("authorization")) {
      // Whatever else reached the web service carried the same session.
      EXPECT_EQ(*authorization, bearer) << request.method << " " << request.path;
    }
  }
  EXPECT_TRUE(carried);
}

// Started at logon the program comes up minimized, and its page draws nothing until the player opens
// the window: the session signed in on an earlier run still reaches the program at once, so hands
// are uploaded from the start.
TEST_F(SignInTest, AProgramStartedMinimizedTakesTheStoredSessionWithoutBeingOpened) {
  start();
  ASSERT_TRUE(eventually([&] { return page_shows("#login-email"); }, 60s)) << stand_in.dump();
  sign_in(email, password);
  ASSERT_TRUE(eventually([&] { return status().value("signed_in", false); }, 60s)) << stand_in.dump();
  driver->end_session();

  start({"--automation", "--minimized"});
  ASSERT_EQ(driver->invoke("plugin:window|is_minimized").value("answer", false), true);
  EXPECT_TRUE(eventually([&] { return status().value("signed_in", false); }, 30s)) << stand_in.dump();
  EXPECT_EQ(driver->invoke("plugin:window|is_minimized").value("answer", false), true);
}

}  // namespace
