// The HUD editor's add menu in the real program, clicked through WebDriver as the player would:
// Add → Text opens a text field that keeps the focus once the menu has gone, and an empty one stores
// nothing; Row below keeps the menu open on the new row, and removing that row leaves no menu and no
// backdrop that would take the next click.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "hosted_stand_in.h"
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
using selvanite::testing::FakeWebService;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

const std::string program = SELV_PROGRAM;

class HudEditorTest : public ::testing::Test {
 protected:
  void start_on_the_hud_page() {
    Environment env = home.environment(XEnvironment::session().display());
    env["SELVANITE_API"] = web_service.base_url();
    driver = std::make_unique<WebDriver>(env, home.root() / "webdriver.log");
    driver->start_session(program, {"--automation"});
    ASSERT_TRUE(eventually([&] { return shows("#login-email"); }, 60s)) << stand_in.dump();
    e2e::sign_in(*driver, e2e::stand_in_email, e2e::stand_in_password);
    ASSERT_TRUE(eventually([&] { return shows("[data-testid=main-app]"); }, 60s)) << stand_in.dump();
    click("button[aria-label=HUD]");
    ASSERT_TRUE(eventually([&] { return shows("[data-testid=panel-rows]"); }, 30s));
  }

  [[nodiscard]] bool shows(const std::string& selector) {
    return driver->execute("return document.querySelector(arguments[0]) !== null;", json::array({selector})) == true;
  }
  [[nodiscard]] int count(const std::string& selector) {
    return driver->execute("return document.querySelectorAll(arguments[0]).length;", json::array({selector}))
        .get<int>();
  }
  // A WebDriver click: at the element's centre, refused when something else covers that point.
  void click(const std::string& selector) { driver->click(driver->find_css(selector)); }
  [[nodiscard]] std::string focused_placeholder() {
    const json placeholder =
        driver->execute("const e = document.activeElement; return e ? e.getAttribute('placeholder') : null;");
    return placeholder.is_string() ? placeholder.get<std::string>() : "";
  }
  // Whether the open menu's top-left corner stands at the bottom-left corner of the row's add button.
  [[nodiscard]] bool menu_at_row(int row) {
    return driver->execute(
               "const paper = document.querySelector('[role=menu]')?.closest('.MuiPaper-root');"
               "const add = document.querySelector(`[data-row-area=\"${arguments[0]}\"] [aria-label=Add]`);"
               "if (!paper || !add) return false;"
               "const p = paper.getBoundingClientRect(), a = add.getBoundingClientRect();"
               "return Math.abs(p.left - a.left) < 1 && Math.abs(p.top - a.bottom) < 1;",
               json::array({row})) == true;
  }
  // Whether the menu has finished growing in. WebDriver clicks where an item stands when it is
  // asked to; while the menu still grows, the item under that point a moment later is another one.
  [[nodiscard]] bool menu_settled() {
    return driver->execute(
               "const paper = document.querySelector('[role=menu]')?.closest('.MuiPaper-root');"
               "if (!paper) return false;"
               "const style = getComputedStyle(paper);"
               "return style.transform === 'none' && style.opacity === '1';") == true;
  }
  [[nodiscard]] bool menu_left() { return count(".MuiMenu-root, .MuiModal-root, .MuiBackdrop-root") > 0; }

  TempHome home;
  HostedStandIn stand_in{home.root()};
  FakeWebService web_service;
  std::unique_ptr<WebDriver> driver;
};

TEST_F(HudEditorTest, TheAddMenuOpensAFocusedTextFieldAndFollowsNewRows) {
  start_on_the_hud_page();
  const int rows = count("[data-testid=chip-row]");
  ASSERT_GE(rows, 1);

  // Add → Text: the field has the focus once the menu has gone, and keeps it.
  click("[data-row-area=\"0\"] [aria-label=Add]");
  ASSERT_TRUE(eventually([&] { return menu_settled(); }, 10s));
  click("[role=menu] li:nth-child(2)");
  ASSERT_TRUE(eventually([&] { return !menu_left() && focused_placeholder() == "Text"; }, 10s))
      << "focused: " << focused_placeholder();
  EXPECT_EQ(count("input[placeholder=Text]"), 1);
  // Left empty: the field goes.
  click("[data-testid=hud-preview]");
  ASSERT_TRUE(eventually([&] { return !shows("input[placeholder=Text]"); }, 10s));

  // Row below: the menu stays open, at the new row's add button.
  const std::string last = "[data-row-area=\"" + std::to_string(rows - 1) + "\"] [aria-label=Add]";
  click(last);
  ASSERT_TRUE(eventually([&] { return menu_settled(); }, 10s));
  click("[role=menu] li:nth-child(4)");
  ASSERT_TRUE(eventually([&] { return count("[data-testid=chip-row]") == rows + 1 && menu_at_row(rows); }, 10s));

  // Dismissed, then the new row removed: no menu comes back, and the next click reaches its button.
  click(".MuiBackdrop-root");
  ASSERT_TRUE(eventually([&] { return !menu_left(); }, 10s));
  click("[aria-label=\"Remove the row\"]");
  ASSERT_TRUE(eventually([&] { return count("[data-testid=chip-row]") == rows; }, 10s));
  EXPECT_FALSE(menu_left());
  click("[data-row-area=\"0\"] [aria-label=Add]");
  EXPECT_TRUE(eventually([&] { return menu_at_row(0); }, 10s));

  // Stored: the row added and removed again, never a text cell.
  ASSERT_TRUE(eventually([&] { return stand_in.stored_prefs("track_huds").size() >= 2; }, 20s)) << stand_in.dump();
  for (const json& huds : stand_in.stored_prefs("track_huds")) {
    EXPECT_EQ(huds.dump().find("txt"), std::string::npos) << huds.dump();
  }
}

}  // namespace
