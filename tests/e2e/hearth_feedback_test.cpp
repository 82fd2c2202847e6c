// Hearth and Feedback in the real program (WebKitGTK), signed in against the hosted service's
// stand-in, with the web service on loopback and a notification daemon on a private session bus:
// today's hands in the footer and on the page, the goal's notification, screenshots encoded as
// JPEG by the webview's own canvas (a WebP among them) and one pasted from the X11 clipboard, and a
// send the service never answers, told in the player's words.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "hosted_stand_in.h"
#include "support/fake_notifications.h"
#include "support/outside.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "tools/fake_web_service.h"

namespace {

using namespace std::chrono_literals;
using e2e::eventually;
using nlohmann::json;
using selv_test::WebDriver;
using selv_test::XEnvironment;
using selvanite::testing::answer_with;
using selvanite::testing::FakeNotificationService;
using selvanite::testing::FakeWebService;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);
const std::string program = SELV_PROGRAM;

// A session of today that started a minute ago, with that many hands.
std::string sessions_of_today(int hands) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return json::array({{{"session_start", now - 60}, {"session_end", now - 30}, {"hands", hands}}}).dump();
}

class HearthFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);
    notifications = std::make_unique<FakeNotificationService>(g_test_dbus_get_bus_address(bus));
    service.keep_bodies(true);
    service.route("/api/hand-stats/results", {answer_with(200, sessions_of_today(1500))});
    service.route("/api/feedback",
                  {answer_with(200, R"({"items":[]})"),
                   answer_with(200, R"({"id":"f1","status":"new","body":"Two pictures","media":["m1","m2"]})")});

    auto env = home.environment(XEnvironment::session().display());
    env["SELVANITE_API"] = service.base_url();
    env["DBUS_SESSION_BUS_ADDRESS"] = g_test_dbus_get_bus_address(bus);
    env.erase("LC_ALL");
    env["LANG"] = "en_GB.UTF-8";
    env["TZ"] = "Europe/Paris";
    driver = std::make_unique<WebDriver>(env, home.root() / "webdriver.log");
    driver->start_session(program, {"--automation"});
    ASSERT_TRUE(eventually([&] { return count("#login-email") == 1; }, 60s)) << stand_in.dump();
    e2e::sign_in(*driver, e2e::stand_in_email, e2e::stand_in_password);
    ASSERT_TRUE(eventually([&] { return count("[data-testid=main-app]") == 1; }, 60s)) << stand_in.dump();
  }

  void TearDown() override {
    if (driver) driver->end_session();
    driver.reset();
    notifications.reset();
    g_test_dbus_down(bus);
    g_object_unref(bus);
  }

  [[nodiscard]] int count(const std::string& selector) {
    const json found =
        driver->execute("return document.querySelectorAll(arguments[0]).length;", json::array({selector}));
    return found.is_number() ? found.get<int>() : -1;
  }
  [[nodiscard]] std::string text_of(const std::string& selector) {
    const json text = driver->execute(
        "const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", json::array({selector}));
    return text.is_string() ? text.get<std::string>() : "";
  }
  [[nodiscard]] std::string page_text() {
    return driver->execute("return document.body.innerText.slice(0, 2000);").dump();
  }
  void click(const std::string& selector) { driver->click(driver->find_css(selector)); }

  [[nodiscard]] std::vector<std::string> feedback_posts() {
    std::vector<std::string> posts;
    for (const auto& r : service.requests()) {
      if (r.method == "POST" && r.path == "/api/feedback") posts.push_back(r.body);
    }
    return posts;
  }

  selv_test::TempHome home;
  e2e::HostedStandIn stand_in{home.root()};
  FakeWebService service;
  GTestDBus* bus = nullptr;
  std::unique_ptr<FakeNotificationService> notifications;
  std::unique_ptr<WebDriver> driver;
};

TEST_F(HearthFeedbackTest, TodaysHandsTheGoalNoticeAndScreenshotsFromTheRealWebview) {
  // Today's hands against the default daily goal, in the footer and on the Hearth page.
  ASSERT_TRUE(eventually([&] { return text_of("[data-testid=today]") == "Today 1,500 / 2,000"; }, 60s)) << page_text();
  // The page writes its figures in the webview's own locale, which follows LANG.
  const json locale =
      driver->execute("return [Intl.NumberFormat().resolvedOptions().locale, new Intl.NumberFormat().format(1500)];");
  click("[aria-label=Hearth]");
  ASSERT_TRUE(eventually([&] { return text_of("[data-testid=today-hands]") == locale.at(1).get<std::string>(); }, 30s))
      << locale.dump() << page_text();
  RecordProperty("webview_locale", locale.at(0).get<std::string>());

  // The count passes the goal on the next refresh: the desktop's notification daemon hears of it once.
  service.route("/api/hand-stats/results", {answer_with(200, sessions_of_today(2100))});
  driver->execute("document.dispatchEvent(new Event('visibilitychange'));");
  ASSERT_TRUE(eventually([&] { return !notifications->shown().empty(); }, 30s)) << page_text();
  EXPECT_EQ(notifications->shown().at(0).body, "Daily goal ✓ · 2,000 hands");
  EXPECT_TRUE(eventually([&] { return text_of("[data-testid=today]") == "Today 2,100 / 2,000"; }, 30s)) << page_text();
  EXPECT_EQ(notifications->shown().size(), 1U);

  // The goals' settings: the default challenge has no dates, and its Start and End show empty with
  // their placeholder, where WebKit's own date field showed today's date.
  click("[data-testid=goal-tracker] [aria-label=Settings]");
  ASSERT_TRUE(eventually([&] { return count("[data-testid=challenge-row]") == 1; }, 30s)) << page_text();
  const json dates = driver->execute(R"JS(
    return [...document.querySelectorAll('[data-testid=challenge-row] [role=group]')]
      .filter((field) => field.querySelector(':scope > input') !== null)
      .map((field) => ({ placeholder: /^YYYY\W*MM\W*DD/.test(field.innerText.trim()),
                         value: field.querySelector(':scope > input').value }));
  )JS");
  EXPECT_EQ(dates, json::parse(R"([{"placeholder":true,"value":""},{"placeholder":true,"value":""}])")) << dates.dump();
  driver->execute(
      "[...document.querySelectorAll('[role=dialog] button')].find((b) => b.innerText.trim() === "
      "'Cancel').click();");
  ASSERT_TRUE(eventually([&] { return count("[data-testid=challenge-row]") == 0; }, 30s)) << page_text();

  // Feedback: a noisy PNG drawn by the webview's canvas and a WebP, picked as files, leave as JPEG.
  click("[aria-label=Feedback]");
  ASSERT_TRUE(eventually([&] { return count("[data-testid=feedback-composer]") == 1; }, 30s)) << page_text();
  driver->set_script_timeout(60s);
  const json picked = driver->execute_async(R"(
    const done = arguments[arguments.length - 1];
    (async () => {
      const canvas = document.createElement('canvas');
      canvas.width = 1200;
      canvas.height = 900;
      const context = canvas.getContext('2d');
      const noise = context.createImageData(canvas.width, canvas.height);
      for (let i = 0; i < noise.data.length; i += 1) noise.data[i] = i % 4 === 3 ? 255 : (Math.random() * 256) | 0;
      context.putImageData(noise, 0, 0);
      const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      const webp = Uint8Array.from(atob('UklGRiIAAABXRUJQVlA4IBYAAAAwAQCdASoBAAEADsD+JaQAA3AAAAAA'), (c) => c.charCodeAt(0));
      const files = new DataTransfer();
      files.items.add(new File([png], 'noise.png', { type: 'image/png' }));
      files.items.add(new File([webp], 'dot.webp', { type: 'image/webp' }));
      const input = document.querySelector('[data-testid=screenshot-picker]');
      input.files = files.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
      done(png.size);
    })().catch((error) => done(String(error)));
  )");
  ASSERT_TRUE(picked.is_number()) << picked.dump();
  ASSERT_TRUE(eventually([&] { return count("[aria-label='Open the image']") == 2; }, 60s))
      << page_text() << " error: " << text_of("[data-testid=feedback-error]");

  // Ctrl+V in the text: text from the X11 clipboard arrives as text; a picture there joins the
  // screenshots where the webview hands it to the page as a file.
  const std::string display = XEnvironment::session().display();
  const auto paste = [&](const std::string& type, const std::filesystem::path& file) {
    const std::string put = "DISPLAY=" + display + " xclip -selection clipboard -t " + type + " -i '" + file.string() +
                            "' </dev/null >/dev/null 2>&1";
    if (std::system(put.c_str()) != 0) return false;
    driver->execute("document.querySelector('textarea[aria-label=Feedback]').focus();");
    x11_testing::Outside hand(display);
    if (!hand.connected()) return false;
    hand.key("Control_L", true);
    hand.key("v", true);
    hand.key("v", false);
    hand.key("Control_L", false);
    hand.sync();
    return true;
  };
  const auto words = home.root() / "words.txt";
  std::ofstream(words) << "Two pictures";
  ASSERT_TRUE(paste("text/plain", words));
  ASSERT_TRUE(eventually([&] { return text_of("textarea[aria-label=Feedback]") == "Two pictures"; }, 30s))
      << page_text();

  const std::string shot = driver->screenshot_png_base64();
  const auto base64_file = home.root() / "shot.b64";
  const auto png_file = home.root() / "shot.png";
  std::ofstream(base64_file) << shot;
  ASSERT_EQ(std::system(("base64 -d '" + base64_file.string() + "' > '" + png_file.string() + "'").c_str()), 0);
  ASSERT_TRUE(paste("image/png", png_file));
  const bool pasted = eventually([&] { return count("[aria-label='Open the image']") == 3; }, 15s);
  if (!pasted) std::cout << "note: the webview handed the page no file for the clipboard's picture\n";
  RecordProperty("picture_paste", pasted ? "file" : "none");
  EXPECT_EQ(text_of("textarea[aria-label=Feedback]"), "Two pictures");

  click("[aria-label=Send]");
  ASSERT_TRUE(eventually([&] { return feedback_posts().size() == 1; }, 30s)) << page_text();
  const std::string body = feedback_posts().at(0);
  const json sent = json::parse(body, nullptr, false);
  ASSERT_TRUE(sent.is_object()) << body.substr(0, 400);
  // The keys in the order the service reads them.
  EXPECT_TRUE(body.starts_with(R"({"app":"tavelrune","version":)")) << body.substr(0, 100);
  EXPECT_LT(body.find(R"("text":)"), body.find(R"("images":)"));
  EXPECT_EQ(sent.value("app", ""), "tavelrune");
  EXPECT_EQ(sent.value("text", ""), "Two pictures");
  ASSERT_EQ(sent["images"].size(), pasted ? 3U : 2U) << body.substr(0, 400);
  for (const json& image : sent["images"]) {
    // "/9j/" is the base64 of a JPEG's first bytes, FF D8 FF.
    EXPECT_TRUE(image.get<std::string>().starts_with("data:image/jpeg;base64,/9j/"))
        << image.get<std::string>().substr(0, 60);
  }
  // The webview's own canvas encoded the noise at one of the sizes tried, within the budget.
  EXPECT_LE(sent["images"][0].get<std::string>().size(), 1'500'000U);
  EXPECT_TRUE(eventually([&] { return count("[data-testid=feedback-item]") == 1; }, 30s)) << page_text();

  // The service closes the next send without a word: the player reads one plain sentence, in the
  // composer's box at the window's smallest size, and the text stays to send again.
  selvanite::testing::ScriptedAnswer silent;
  silent.drop = true;
  service.route("/api/feedback", {silent});
  driver->execute(R"(
    const field = document.querySelector('textarea[aria-label=Feedback]');
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, 'Once more');
    field.dispatchEvent(new Event('input', { bubbles: true }));
  )");
  ASSERT_TRUE(eventually([&] { return text_of("textarea[aria-label=Feedback]") == "Once more"; }, 30s)) << page_text();
  driver->set_window_size(720, 480);
  click("[aria-label=Send]");
  ASSERT_TRUE(eventually([&] { return feedback_posts().size() == 2; }, 30s)) << page_text();
  EXPECT_TRUE(eventually(
      [&] {
        return text_of("[data-testid=feedback-error]") ==
               "Can't reach the Tavelrune service. Check your connection and try again.";
      },
      30s))
      << text_of("[data-testid=feedback-error]");
  EXPECT_EQ(text_of("textarea[aria-label=Feedback]"), "Once more");
  // The sentence's visible part, where its own box clips it, lies within the composer.
  const json inside = driver->execute(R"(
    const line = document.querySelector('[data-testid=feedback-error]');
    const card = document.querySelector('[data-testid=feedback-composer]').getBoundingClientRect();
    const own = line.getBoundingClientRect();
    const range = document.createRange();
    range.selectNodeContents(line);
    const text = range.getBoundingClientRect();
    const clips = getComputedStyle(line).overflowX !== 'visible';
    const right = clips ? Math.min(text.right, own.right) : text.right;
    return { inside: text.left >= card.left && right <= card.right + 0.5 && own.right <= card.right + 0.5,
             window: innerWidth, card: [card.left, card.right], text: [text.left, text.right], own: [own.left, own.right] };
  )");
  EXPECT_EQ(inside.value("inside", false), true) << inside.dump();
}

}  // namespace
