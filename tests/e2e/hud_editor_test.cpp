// The main window on the way to the HUD editor in the real program, driven through WebDriver as the
// player would: every control that Tab reaches on the login card and in the signed-in frame shows a
// focus ring, which a click does not; at the smallest window every sidebar entry can be scrolled
// to. Then the HUD editor's add menu: Add → Text opens a text field that keeps the focus once the
// menu has gone, a click on the row's Add leaves an empty one (storing nothing) and opens the menu
// at once; Row below keeps the menu open on the new row, and removing that row leaves no menu and
// no backdrop that would take the next click.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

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

// The focused element's name, whether it takes typed text (such a field shows its own look), and
// whether it draws a ring: an outline or a shadow, on it or, for a checkbox drawn as a switch, on
// the switch around it.
const char* const focused_stop = R"JS(
  const focused = document.activeElement;
  if (!focused || focused === document.body) return null;
  const marked = (e) => {
    const style = getComputedStyle(e);
    return (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0) || style.boxShadow !== 'none';
  };
  let ring = marked(focused);
  const hidden = focused instanceof HTMLInputElement && focused.type === 'checkbox';
  for (let e = focused.parentElement, up = 0; hidden && !ring && e && up < 3; e = e.parentElement, up++) ring = marked(e);
  return { name: focused.getAttribute('aria-label') ?? (focused.id || focused.tagName),
           text: focused.matches('input:not([type=checkbox]), textarea'), ring };
)JS";

class HudEditorTest : public ::testing::Test {
 protected:
  void start_signed_out() {
    Environment env = home.environment(XEnvironment::session().display());
    env["SELVANITE_API"] = web_service.base_url();
    driver = std::make_unique<WebDriver>(env, home.root() / "webdriver.log");
    driver->start_session(program, {"--automation"});
    ASSERT_TRUE(eventually([&] { return shows("#login-email"); }, 60s)) << stand_in.dump();
  }
  void sign_in() {
    e2e::sign_in(*driver, e2e::stand_in_email, e2e::stand_in_password);
    ASSERT_TRUE(eventually([&] { return shows("[data-testid=main-app]"); }, 60s)) << stand_in.dump();
  }
  void open_the_hud_page() {
    click("button[aria-label=HUD]");
    ASSERT_TRUE(eventually([&] { return shows("[data-testid=panel-rows]"); }, 30s));
  }

  // Presses Tab until the focus comes back to the first control reached (or `most` times): the
  // names of the controls reached that take no typed text and show no ring, and of all reached.
  std::pair<std::vector<std::string>, std::vector<std::string>> tab_through(int most) {
    driver->execute("document.activeElement?.blur();");
    std::vector<std::string> unmarked;
    std::vector<std::string> reached;
    for (int i = 0; i < most; ++i) {
      driver->press_keys(WebDriver::tab_key);
      const json stop = driver->execute(focused_stop);
      if (!stop.is_object()) continue;
      const std::string name = stop.value("name", "");
      if (!reached.empty() && name == reached.front()) break;
      reached.push_back(name);
      if (!stop.value("text", false) && !stop.value("ring", false)) unmarked.push_back(name);
    }
    return {unmarked, reached};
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
  // Whether the frame is drawn for the window's new size. The viewport takes the size before the
  // page hears of it: until then the sidebar keeps its old width, and when it folds or unfolds it
  // replaces its entries and its width moves the page beside it for a moment.
  [[nodiscard]] bool frame_fits(int height, bool expanded) {
    return driver->execute(
               "const sidebar = document.querySelector('[data-testid=sidebar]');"
               "return window.innerHeight === arguments[0]"
               "  && sidebar.dataset.expanded === String(arguments[1])"
               "  && sidebar.getAnimations().length === 0;",
               json::array({height, expanded})) == true;
  }
  [[nodiscard]] bool menu_left() { return count(".MuiMenu-root, .MuiModal-root, .MuiBackdrop-root") > 0; }

  TempHome home;
  HostedStandIn stand_in{home.root()};
  FakeWebService web_service;
  std::unique_ptr<WebDriver> driver;
};

TEST_F(HudEditorTest, TheFrameShowsFocusAndFitsTheSmallestWindowAndTheAddMenuFollowsTheRows) {
  start_signed_out();
  // The login card: its tiles, the Sign In button and the window buttons show a ring from the keyboard.
  const auto [card_unmarked, card] = tab_through(20);
  EXPECT_TRUE(card_unmarked.empty()) << testing::PrintToString(card_unmarked);
  EXPECT_GE(card.size(), 8u) << testing::PrintToString(card);

  sign_in();
  ASSERT_TRUE(eventually([&] { return shows("[data-testid=filter-bar]"); }, 30s));
  // The frame: sidebar, filter tokens, window buttons and footer. Tab starts once each of these
  // stops can take the focus: the account entry comes with the session read, after the frame's
  // first drawing, and Sync now is disabled while a sync runs; a stop that comes after Tab went
  // past its place would not be reached.
  const std::vector<std::string> frame_stops = {"Database",         "Import hands", "Account",
                                                "Collapse sidebar", "Close",        "Sync now"};
  ASSERT_TRUE(eventually(
      [&] {
        return driver->execute(
                   "return arguments[0].every((name) =>"
                   "  document.querySelector(`[aria-label=\"${name}\"]:not(:disabled)`));",
                   json::array({frame_stops})) == true;
      },
      30s));
  const auto [frame_unmarked, frame] = tab_through(80);
  EXPECT_TRUE(frame_unmarked.empty()) << testing::PrintToString(frame_unmarked);
  for (const std::string& name : frame_stops) {
    EXPECT_NE(std::ranges::find(frame, name), frame.end()) << name << " in " << testing::PrintToString(frame);
  }
  driver->press_keys(WebDriver::escape_key);
  // A click focuses without a ring.
  click("button[aria-label=Hands]");
  const json clicked = driver->execute(focused_stop);
  EXPECT_EQ(clicked.value("name", ""), "Hands") << clicked.dump();
  EXPECT_FALSE(clicked.value("ring", true)) << clicked.dump();

  // The smallest window: the sidebar scrolls, and each of its entries can be brought into it whole.
  driver->set_window_size(720, 480);
  ASSERT_TRUE(eventually([&] { return frame_fits(480, false); }, 10s));
  const json unreachable = driver->execute(R"JS(
    const sidebar = document.querySelector('[data-testid=sidebar]');
    const scrolls = ['auto', 'scroll'].includes(getComputedStyle(sidebar).overflowY);
    return [...sidebar.querySelectorAll('button')].filter((entry) => {
      if (scrolls) entry.scrollIntoView({ block: 'nearest' });
      const box = entry.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return box.top < 0 || box.bottom > window.innerHeight || !hit || !entry.contains(hit);
    }).map((entry) => entry.getAttribute('aria-label'));
  )JS");
  EXPECT_EQ(unreachable, json::array()) << unreachable.dump();
  driver->set_window_size(1280, 860);
  ASSERT_TRUE(eventually([&] { return frame_fits(860, true); }, 10s));

  open_the_hud_page();
  const int rows = count("[data-testid=chip-row]");
  ASSERT_GE(rows, 1);

  // Add → Text: the field has the focus once the menu has gone, and keeps it.
  const std::string first = "[data-row-area=\"0\"] [aria-label=Add]";
  click(first);
  ASSERT_TRUE(eventually([&] { return menu_settled(); }, 10s));
  click("[role=menu] li:nth-child(2)");
  ASSERT_TRUE(eventually([&] { return !menu_left() && focused_placeholder() == "Text"; }, 10s))
      << "focused: " << focused_placeholder();
  EXPECT_EQ(count("input[placeholder=Text]"), 1);
  // Left empty by a click on the row's own Add: the field goes, and that one click opens the menu
  // at the button, which the field's going has moved.
  click(first);
  ASSERT_TRUE(eventually([&] { return !shows("input[placeholder=Text]") && menu_settled() && menu_at_row(0); }, 10s))
      << "field: " << shows("input[placeholder=Text]") << ", menu: " << menu_left();
  driver->press_keys(WebDriver::escape_key);
  ASSERT_TRUE(eventually([&] { return !menu_left(); }, 10s));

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
