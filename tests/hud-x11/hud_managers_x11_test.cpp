// The HUD's overlay in the stacking order under the window managers that players run: openbox,
// xfwm4 and mutter (which lifts every window it does not manage above all those it does). The
// overlay stands right above its table and below whatever is above the table, and a click meant for
// the window in front reaches it. The program runs driven through WebDriver, one session of the
// manager in the test's name per test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "desktop/x11.h"
#include "hud/overlay_label.h"
#include "hud/placement.h"
#include "support/outside.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "sync/temp_dir.h"
#include "tools/fake_table_client.h"
#include "tools/fake_web_service.h"

namespace {

using namespace std::chrono_literals;
using desktop::Rect;
using desktop::WindowId;
using nlohmann::json;
using selv_test::WindowManager;
using selv_test::XSessionOptions;

const std::string program = SELV_PROGRAM;

struct Manager {
  const char* name;
  XSessionOptions options;
};

void PrintTo(const Manager& m, std::ostream* os) { *os << m.name; }

std::string manager_name(const ::testing::TestParamInfo<Manager>& info) { return info.param.name; }

Rect spilled(Rect client) {
  const auto b = selvanite::hud::overlay_bounds({client.x, client.y, client.width, client.height});
  return {b.x, b.y, b.width, b.height};
}

bool inside(desktop::Point p, Rect r) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

class HudUnderManager : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    session = selv_test::XSession::start(GetParam().options);
    ASSERT_NE(session, nullptr);
    hand = std::make_unique<x11_testing::Outside>(session->display());
    ASSERT_TRUE(hand->connected());
    auto connected = desktop::connect_x11(session->display());
    ASSERT_TRUE(connected);
    screen = std::move(*connected);
    tools::FakeTableClient::Options options;
    options.executable_name = "Winamax.exe";
    options.display = session->display();
    client = tools::FakeTableClient::start(options);
    ASSERT_NE(client, nullptr);
    hands = home.root() / "hands";
    std::filesystem::create_directories(hands);
    selv_test::Environment env = home.environment(session->display());
    env["SELVANITE_API"] = service.base_url();
    env["SELV_UPDATE_DISABLE"] = "1";
    driver = std::make_unique<selv_test::WebDriver>(env, home.root() / "webdriver.log");
    driver->start_session(program, {"--automation", "--minimized"});
  }

  void TearDown() override {
    driver.reset();
    client.reset();
  }

  // Generous: on a loaded machine an overlay's page takes long to load in its new view.
  bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
    return session->wait_until(done, timeout);
  }

  void invoke(const std::string& command, const json& args) {
    const json answered = driver->invoke(command, args);
    ASSERT_TRUE(answered.contains("answer")) << command << ": " << answered.dump();
  }

  // The HUD on, signed in; the web service answers with the table of `file` named `name`.
  void start_hud(const std::string& file, const std::string& name) {
    const json table = {{"path", "hands/" + file},
                        {"table_name", name},
                        {"seats", {{{"name", "Villain"}}}},
                        {"site", "Winamax"},
                        {"max_seats", 6}};
    selvanite::testing::ScriptedAnswer answer;
    answer.body = json{{"tables", json::array({table})}}.dump();
    service.route("/api/stats/hud", {answer});
    invoke("set_session", {{"token", "tok"}});
    invoke("add_folder", {{"path", hands.string()}});
    invoke("set_hud", {{"on", true}});
    selvanite::testing::write_file(hands / file, "Winamax Poker - HandId: #1 - " + name + "\n");
  }

  // A window of the fake client, its frame moved to `placed` (asked again until it holds: the
  // window manager may still be placing the new window).
  WindowId window(const std::string& name, const std::string& title, Rect placed) {
    const WindowId id = client->open(name, placed.width, placed.height, title);
    EXPECT_NE(id, 0U) << name;
    EXPECT_TRUE(eventually([&] { return screen->frame(id) == placed || (screen->move_resize(id, placed), false); }))
        << name;
    return id;
  }

  // The program's overlay windows, shown, whether the window manager manages them or not.
  std::vector<desktop::StackedWindow> overlays() {
    std::vector<desktop::StackedWindow> out;
    for (const auto& w : screen->stacking_order()) {
      if (!w.viewable || w.client == desktop::no_window) continue;
      const auto facts = screen->facts_of(std::vector<WindowId>{w.client}, desktop::Facts::title);
      if (facts[0] && facts[0]->title == "Tavelrune HUD") out.push_back(w);
    }
    return out;
  }

  // Where each window stands, front (0) to back, by its application window; none when not listed.
  std::optional<std::size_t> place_of(WindowId window) {
    const auto order = screen->stacking_order();
    const auto at = std::ranges::find_if(order, [&](const desktop::StackedWindow& w) { return w.client == window; });
    if (at == order.end()) return std::nullopt;
    return static_cast<std::size_t>(at - order.begin());
  }

  // The stacking order, front to back, for failure messages: each window's title, "-" for one not
  // shown.
  std::string describe_order() {
    std::string out;
    for (const auto& w : screen->stacking_order()) {
      if (w.client == desktop::no_window) continue;
      const auto facts = screen->facts_of(std::vector<WindowId>{w.client}, desktop::Facts::title);
      out += (w.viewable ? "" : "-") + (facts[0] && facts[0]->title ? *facts[0]->title : std::string("?")) +
             (w.unmanaged ? " (unmanaged)" : "") + "; ";
    }
    return out;
  }

  std::unique_ptr<selv_test::XSession> session;
  selv_test::TempHome home;
  std::filesystem::path hands;
  selvanite::testing::FakeWebService service;
  std::unique_ptr<x11_testing::Outside> hand;
  std::unique_ptr<desktop::Desktop> screen;
  std::unique_ptr<tools::FakeTableClient> client;
  std::unique_ptr<selv_test::WebDriver> driver;
};

class OverlayStacking : public HudUnderManager {};

// A covered table's overlay stands right above it, below the table in front and below a window kept
// on top, stays there without being restacked over and over, and a click on the table in front
// where the covered table's panel lies reaches the table in front.
TEST_P(OverlayStacking, TheOverlayStaysRightAboveItsTableBelowWhatCoversIt) {
  hand->watch_maps();
  const WindowId back = window("back", "Winamax Lyon 1", Rect{300, 200, 820, 600});
  const WindowId front = window("front", "Winamax Paris 2", Rect{700, 400, 820, 600});
  const WindowId kept = window("kept", "Notes", Rect{1200, 100, 400, 300});
  client->send("above kept");
  ASSERT_TRUE(screen->focus(front));
  ASSERT_TRUE(eventually([&] {
    const auto b = place_of(back), f = place_of(front), k = place_of(kept);
    return b && f && k && *k < *f && *f < *b;
  })) << "the kept window on top, then the table in front, then the covered one";
  start_hud("lyon.txt", "Lyon 1");

  WindowId overlay = desktop::no_window;
  const auto in_place = [&] {
    const auto all = overlays();
    if (all.size() != 1) return false;
    overlay = all[0].client;
    const auto area = screen->client_rect(back);
    const auto shown = screen->shown_client_rects(std::vector<WindowId>{overlay})[0];
    const auto o = place_of(overlay), b = place_of(back), f = place_of(front), k = place_of(kept);
    return area && shown == spilled(*area) && o && b && f && k && *o + 1 == *b && *f < *o && *k < *o;
  };
  ASSERT_TRUE(eventually(in_place)) << "right above the covered table, below the table in front and the kept window: "
                                    << describe_order();

  {
    SCOPED_TRACE("no restack after restack");
    // Quiet once the server reported no change of the overlay for a second and a half; the
    // tracking loop looks at the stacking every 100 ms, so a loop that restacks a lifted overlay
    // over and over never gets there.
    std::size_t changes = hand->changes_of(overlay);
    auto since = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually(
        [&] {
          const std::size_t now = hand->changes_of(overlay);
          if (now != changes) {
            changes = now;
            since = std::chrono::steady_clock::now();
          }
          return std::chrono::steady_clock::now() - since >= 1500ms;
        },
        20s))
        << changes << " changes of the overlay";
    EXPECT_TRUE(in_place()) << "still in its place: " << describe_order();
  }
  {
    SCOPED_TRACE("a click on the table in front where the covered table's panel lies");
    const Rect shown = *screen->shown_client_rects(std::vector<WindowId>{overlay})[0];
    const Rect in_front = *screen->client_rect(front);
    const desktop::Point aim{in_front.x + 100, in_front.y + 100};
    ASSERT_TRUE(inside(aim, shown));
    const Rect panel{aim.x - shown.x - 50, aim.y - shown.y - 20, 100, 40};  // page pixels at scale 1
    invoke("hud_panels", {{"label", selvanite::hud::overlay_label("hands/lyon.txt")},
                          {"panels", {{panel.x, panel.y, panel.width, panel.height}}}});
    hand->move_pointer(aim);
    ASSERT_TRUE(eventually([&] { return hand->input_shape(overlay) == std::vector<Rect>{panel}; }))
        << "the panel takes clicks where nothing covers it";
    while (client->expect("button", 0ms)) {
    }
    hand->button(1, true);
    hand->button(1, false);
    const auto press = client->expect("button front press 1 ", 5s);
    ASSERT_TRUE(press) << "the table in front got no press";
    EXPECT_NE(press->find(" 100 100 "), std::string::npos) << *press;
    EXPECT_FALSE(client->expect("button back", 0ms)) << "nor did the covered table";
  }
}

// The overlay keeps a click on its panel without moving the keyboard, follows a drag of its table,
// goes with the minimised table and comes back with it, right above it each time.
TEST_P(OverlayStacking, TheOverlayTakesPanelClicksFollowsItsTableAndHidesWithIt) {
  const WindowId table = window("t1", "Winamax Lyon 1", Rect{300, 200, 820, 600});
  start_hud("lyon.txt", "Lyon 1");
  WindowId overlay = desktop::no_window;
  const auto covers = [&] {
    const auto all = overlays();
    if (all.size() != 1) return false;
    overlay = all[0].client;
    const auto area = screen->client_rect(table);
    const auto o = place_of(overlay), t = place_of(table);
    return area && screen->shown_client_rects(std::vector<WindowId>{overlay})[0] == spilled(*area) && o && t &&
           *o + 1 == *t;
  };
  ASSERT_TRUE(eventually(covers)) << describe_order();
  {
    SCOPED_TRACE("a click on a panel stays in the overlay and leaves the keyboard where it was");
    ASSERT_TRUE(screen->focus(table));
    const Rect shown = *screen->shown_client_rects(std::vector<WindowId>{overlay})[0];
    const Rect panel{300, 250, 200, 80};  // page pixels at scale 1, over the table's client area
    invoke("hud_panels", {{"label", selvanite::hud::overlay_label("hands/lyon.txt")},
                          {"panels", {{panel.x, panel.y, panel.width, panel.height}}}});
    hand->move_pointer({shown.x + panel.x + 100, shown.y + panel.y + 40});
    ASSERT_TRUE(eventually([&] { return hand->input_shape(overlay) == std::vector<Rect>{panel}; }));
    while (client->expect("button", 0ms)) {
    }
    hand->button(1, true);
    hand->button(1, false);
    const Rect area = *screen->client_rect(table);
    const desktop::Point middle{area.x + area.width / 2, area.y + area.height * 3 / 4};
    hand->move_pointer(middle);
    ASSERT_TRUE(eventually([&] { return hand->input_shape(overlay).empty(); }));
    hand->button(1, true);
    hand->button(1, false);
    const auto press = client->expect("button t1 press 1 ", 5s);
    ASSERT_TRUE(press);
    EXPECT_NE(press->find(" " + std::to_string(middle.x) + " " + std::to_string(middle.y)), std::string::npos)
        << "the press on the panel reached the table: " << *press;
    EXPECT_EQ(screen->foreground(), table);
  }
  {
    SCOPED_TRACE("dragged by its title bar");
    const Rect area = *screen->client_rect(table);
    const desktop::Point grip{area.x + area.width / 2, area.y - 10};
    hand->drag(grip, {grip.x - 200, grip.y + 100});
    ASSERT_TRUE(eventually([&] { return screen->client_rect(table) != area; }, 15s));
    EXPECT_TRUE(eventually(covers, 15s)) << describe_order();
  }
  {
    SCOPED_TRACE("minimised and brought back");
    client->send("minimise t1");
    EXPECT_TRUE(eventually([&] { return overlays().empty(); }, 15s)) << describe_order();
    ASSERT_TRUE(screen->focus(table));
    EXPECT_TRUE(eventually(covers, 15s)) << describe_order();
  }
}

const Manager openbox{"openbox", {}};
const Manager xfwm4{"xfwm4", {.window_manager = true, .compositor = true, .manager = WindowManager::xfwm4}};
const Manager mutter{"mutter", {.window_manager = true, .compositor = false, .manager = WindowManager::mutter}};

INSTANTIATE_TEST_SUITE_P(Managers, OverlayStacking, ::testing::Values(openbox, xfwm4, mutter), manager_name);

}  // namespace
