// The program's HUD on a real X server (Xvfb + openbox + xcompmgr) with a fake table client, a
// loopback stand-in of the web service, and the program driven through WebDriver: the overlay is
// read from outside, as the window server has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "desktop/x11.h"
#include "hud/overlay_label.h"
#include "hud/placement.h"
#include "support/outside.h"
#include "support/proc_stats.h"
#include "support/process.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "support/x_windows.h"
#include "sync/temp_dir.h"
#include "tools/fake_table_client.h"
#include "tools/fake_web_service.h"

namespace {

using namespace std::chrono_literals;
using desktop::Rect;
using nlohmann::json;
using selv_test::WebDriver;
using selv_test::XEnvironment;
using x11_testing::Outside;

// With a compositing manager, unless the run asks for the bare window manager
// (SELV_TEST_NO_COMPOSITOR): overlays behave differently without one.
const auto* const x_environment = ::testing::AddGlobalTestEnvironment(
    new XEnvironment(selv_test::XSessionOptions{true, std::getenv("SELV_TEST_NO_COMPOSITOR") == nullptr}));
const std::string program = SELV_PROGRAM;
constexpr std::uint32_t felt = 0x3366cc;

selvanite::testing::ScriptedAnswer answer(std::string body) {
  selvanite::testing::ScriptedAnswer a;
  a.body = std::move(body);
  return a;
}

std::string describe(const std::optional<Rect>& r) {
  if (!r) return "none";
  return std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) + "x" +
         std::to_string(r->height);
}

// A line of /proc/PID/status in kB ("VmHWM", "VmRSS"), 0 when it cannot be read.
std::size_t status_kb(int pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1));
  }
  return 0;
}

Rect spilled(Rect client) {
  const auto b = selvanite::hud::overlay_bounds({client.x, client.y, client.width, client.height});
  return {b.x, b.y, b.width, b.height};
}

class HudX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& session = XEnvironment::session();
    hand = std::make_unique<Outside>(session.display());
    ASSERT_TRUE(hand->connected());
    auto connected = desktop::connect_x11(session.display());
    ASSERT_TRUE(connected);
    screen = std::move(*connected);
    tools::FakeTableClient::Options options;
    options.executable_name = "Winamax.exe";
    options.display = session.display();
    client = tools::FakeTableClient::start(options);
    ASSERT_NE(client, nullptr);
    hands = home.root() / "hands";
    std::filesystem::create_directories(hands);
    selv_test::Environment env = home.environment(session.display());
    env["SELVANITE_API"] = service.base_url();
    env["SELV_UPDATE_DISABLE"] = "1";
    driver = std::make_unique<WebDriver>(env, home.root() / "webdriver.log");
    driver->start_session(program, {"--automation", "--minimized"});
    main_view = driver->window_handle();
  }

  // The program under test: its environment names the stand-in's address, which no other run shares.
  [[nodiscard]] int program_pid() const {
    return selv_test::process_with(program, "SELVANITE_API=" + service.base_url());
  }

  // Generous: on a loaded machine an overlay's page takes long to load and draw in its new view.
  bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
    return XEnvironment::session().wait_until(done, timeout);
  }

  void invoke(const std::string& command, const json& args) {
    const json answered = driver->invoke(command, args);
    ASSERT_TRUE(answered.contains("answer")) << command << ": " << answered.dump();
  }

  // The HUD on, signed in, the hand-history folder known; the web service answers every HUD
  // request with the table of `file` named `name`.
  void start_hud(const std::string& file, const std::string& name, const json& extra = json::object()) {
    start_hud_for({{file, name}}, extra);
  }

  // The same, for several tables of one site and size: each {file, table name}.
  void start_hud_for(const std::vector<std::pair<std::string, std::string>>& files, const json& extra) {
    json tables = json::array();
    for (const auto& [file, name] : files) {
      json table = {{"path", "hands/" + file},
                    {"table_name", name},
                    {"seats", {{{"name", "Villain"}}}},
                    {"site", "Winamax"},
                    {"max_seats", 6}};
      table.update(extra);
      tables.push_back(std::move(table));
    }
    service.route("/api/stats/hud", {answer(json{{"tables", tables}}.dump())});
    invoke("set_session", {{"token", "tok"}});
    invoke("add_folder", {{"path", hands.string()}});
    invoke("set_hud", {{"on", true}});
    for (const auto& [file, name] : files) {
      selvanite::testing::write_file(hands / file, "Winamax Poker - HandId: #1 - " + name + "\n");
    }
  }

  // The driven view of each overlay page showing `panels` panels, by the overlay's label.
  std::map<std::string, std::string> overlay_views(std::size_t count, int panels) {
    std::map<std::string, std::string> views;
    const bool found = eventually([&] {
      views.clear();
      for (const std::string& handle : driver->window_handles()) {
        driver->switch_to(handle);
        const json seen = driver->execute(
            "return [location.pathname, window.__SELVANITE__.label, document.querySelectorAll('.hud-panel').length]");
        if (seen[0] == "/hud.html" && seen[2] == panels) views[seen[1].get<std::string>()] = handle;
      }
      return views.size() == count;
    });
    driver->switch_to(main_view);
    if (!found) views.clear();
    return views;
  }

  // The page's box of the first element matching `selector`, in the driven view.
  Rect page_box(const std::string& selector) {
    const json box = driver->execute(
        "const b = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return [b.left, b.top, b.width, b.height];",
        json::array({selector}));
    // As the native side cuts the input shape: outward to whole pixels.
    const auto left = static_cast<int>(std::floor(box[0].get<double>()));
    const auto top = static_cast<int>(std::floor(box[1].get<double>()));
    return {left, top, static_cast<int>(std::ceil(box[0].get<double>() + box[2].get<double>())) - left,
            static_cast<int>(std::ceil(box[1].get<double>() + box[3].get<double>())) - top};
  }

  // Moves a table's frame to `placed`, asked again until it holds: the window manager may still be
  // placing the new window.
  bool place(desktop::WindowId table, Rect placed) {
    return eventually([&] { return screen->frame(table) == placed || (screen->move_resize(table, placed), false); });
  }

  // The shown overlay of `table`: the unmanaged window over its client area and spill.
  std::optional<desktop::WindowId> overlay_of(desktop::WindowId table) {
    const auto area = screen->client_rect(table);
    if (!area) return std::nullopt;
    for (const auto& w : overlays()) {
      if (w.viewable && screen->shown_client_rects(std::vector<desktop::WindowId>{w.client})[0] == spilled(*area)) {
        return w.client;
      }
    }
    return std::nullopt;
  }

  // The program's overlay windows: unmanaged, titled "Tavelrune HUD", shown or not.
  std::vector<desktop::StackedWindow> overlays() {
    std::vector<desktop::StackedWindow> out;
    for (const auto& w : screen->stacking_order()) {
      if (!w.unmanaged) continue;
      const auto facts = screen->facts_of(std::vector<desktop::WindowId>{w.client}, desktop::Facts::title);
      if (facts[0] && facts[0]->title == "Tavelrune HUD") out.push_back(w);
    }
    return out;
  }

  // The one shown overlay's area on the screen.
  std::optional<Rect> shown_overlay() {
    const auto all = overlays();
    if (all.size() != 1 || !all[0].viewable) return std::nullopt;
    overlay = all[0].client;
    return screen->shown_client_rects(std::vector<desktop::WindowId>{overlay})[0];
  }

  // Whether the overlay stands right above the table's frame.
  bool right_above(desktop::WindowId table) {
    const auto order = screen->stacking_order();
    for (std::size_t i = 1; i < order.size(); ++i) {
      if (order[i].client == table) return order[i - 1].client == overlay;
    }
    return false;
  }

  // The overlay covers the table's client area grown by a quarter, just above the table.
  bool covers(desktop::WindowId table) {
    const auto area = screen->client_rect(table);
    const auto shown = shown_overlay();
    return area && shown && *shown == spilled(*area) && right_above(table);
  }

  // Whether the overlay window's own image (not the screen's) is drawn at a point of its page:
  // some alpha there, none where the page draws nothing. None while the window cannot be read.
  std::optional<bool> drawn_at(desktop::WindowId window, desktop::Point at) {
    const auto image = hand->window_image(window, {at.x, at.y, 1, 1});
    if (image.empty()) return std::nullopt;
    return (image[0] >> 24) != 0;
  }

  // The villain's opponent window, once it is shown.
  std::optional<desktop::WindowInfo> shown_opponent() {
    for (const auto& w : screen->windows()) {
      if (w.title == "Villain \u00b7 Winamax" && w.visible) return w;
    }
    return std::nullopt;
  }

  // The first press the table got after everything before it was read.
  std::optional<std::string> next_press() { return client->expect("button t1 press 1 ", 3s); }

  selv_test::TempHome home;
  std::filesystem::path hands;
  selvanite::testing::FakeWebService service;
  std::unique_ptr<Outside> hand;
  std::unique_ptr<desktop::Desktop> screen;
  std::unique_ptr<tools::FakeTableClient> client;
  std::unique_ptr<WebDriver> driver;
  std::string main_view;
  desktop::WindowId overlay = desktop::no_window;
};

TEST_F(HudX11, TheOverlayFollowsItsTableAndLetsClicksThroughButOnItsPanels) {
  const desktop::WindowId table = client->open("t1", 800, 560, "Winamax Lyon 1");
  ASSERT_NE(table, 0u);
  client->send("paint t1 3366cc");
  // Asked again until it holds: the window manager may still be placing the new window.
  const Rect placed{400, 200, 820, 600};
  ASSERT_TRUE(
      eventually([&] { return screen->frame(table) == placed || (screen->move_resize(table, placed), false); }));
  start_hud("lyon.txt", "Lyon 1");

  ASSERT_TRUE(eventually([&] { return covers(table); }))
      << "table " << describe(screen->client_rect(table)) << ", overlay " << describe(shown_overlay());
  const auto requests = service.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().header("authorization"), "Bearer tok");

  {
    SCOPED_TRACE("the table shows through the clear overlay");
    const Rect area = *screen->client_rect(table);
    EXPECT_TRUE(eventually([&] {
      const auto pixels = screen->read_pixels({area.x + area.width / 2, area.y + area.height / 2, 1, 1});
      return pixels && pixels->at(0, 0) == felt;
    })) << "without a compositing manager the clear area is black";
  }

  const Rect area = *screen->client_rect(table);
  const desktop::Point middle{area.x + area.width / 2, area.y + area.height / 2};
  {
    SCOPED_TRACE("a click outside the panels reaches the table");
    while (client->expect("button t1", 0ms)) {
    }
    hand->move_pointer(middle);
    hand->button(1, true);
    hand->button(1, false);
    const auto press = next_press();
    ASSERT_TRUE(press);
    EXPECT_NE(press->find(" " + std::to_string(middle.x) + " " + std::to_string(middle.y) + " "), std::string::npos)
        << *press;
  }
  {
    SCOPED_TRACE("a click on a panel stays in the overlay");
    const std::string label = selvanite::hud::overlay_label("hands/lyon.txt");
    const Rect shown = *shown_overlay();
    const Rect panel{100, 100, 200, 80};  // page pixels from the overlay's corner
    invoke("hud_panels", {{"label", label}, {"panels", {{panel.x, panel.y, panel.width, panel.height}}}});
    hand->move_pointer({shown.x + panel.x + 50, shown.y + panel.y + 40});
    ASSERT_TRUE(eventually([&] { return hand->input_shape(overlay) == std::vector<Rect>{panel}; }))
        << "interactive over its panel";
    hand->button(1, true);
    hand->button(1, false);
    hand->move_pointer(middle);
    EXPECT_TRUE(eventually([&] { return hand->input_shape(overlay).empty(); })) << "click-through away from it";
    hand->button(1, true);
    hand->button(1, false);
    const auto press = next_press();
    ASSERT_TRUE(press);
    EXPECT_NE(press->find(" " + std::to_string(middle.x) + " " + std::to_string(middle.y) + " "), std::string::npos)
        << "the press on the panel never reached the table: " << *press;
  }
  {
    SCOPED_TRACE("the overlay follows a drag of the table");
    const Rect frame = *screen->frame(table);
    hand->drag({frame.x + frame.width / 2, frame.y + 8}, {frame.x + frame.width / 2 - 250, frame.y + 8 + 120});
    ASSERT_TRUE(eventually([&] { return screen->frame(table) != frame; }));
    EXPECT_TRUE(eventually([&] { return covers(table); }))
        << "table " << describe(screen->client_rect(table)) << ", overlay " << describe(shown_overlay());
  }
  {
    SCOPED_TRACE("the overlay follows the table's own moves and resizes");
    // The window manager sizes the frame first and the client inside it a few milliseconds later.
    // One pass follows each change; a change the loop missed would wait for its whole look of the
    // screen every 20 s, so a bound of half that (and far above a pass on a loaded machine)
    // tells the two apart.
    constexpr auto within = 10s;
    const struct {
      const char* change;
      std::string command;
      int width, height;
    } changes[] = {
        {"narrower", "resize t1 700 560", 700, 560},    {"shorter", "resize t1 700 470", 700, 470},
        {"larger", "resize t1 900 640", 900, 640},      {"smaller", "resize t1 640 450", 640, 450},
        {"wider", "resize t1 1000 450", 1000, 450},     {"taller", "resize t1 1000 700", 1000, 700},
        {"both ways", "resize t1 760 520", 760, 520},   {"back", "resize t1 800 560", 800, 560},
        {"moved", "move t1 300 260 800 560", 800, 560}, {"moved and sized", "move t1 200 150 860 600", 860, 600},
    };
    std::chrono::steady_clock::duration slowest{};
    for (const auto& c : changes) {
      SCOPED_TRACE(c.change);
      const Rect before = *screen->client_rect(table);
      const auto asked = std::chrono::steady_clock::now();
      client->send(c.command);
      ASSERT_TRUE(eventually([&] {
        const auto area = screen->client_rect(table);
        return area && *area != before && area->width == c.width && area->height == c.height;
      })) << "the window manager took the change: "
          << describe(screen->client_rect(table));
      EXPECT_TRUE(eventually([&] { return covers(table); }, within))
          << "table " << describe(screen->client_rect(table)) << ", overlay " << describe(shown_overlay());
      slowest = std::max(slowest, std::chrono::steady_clock::now() - asked);
    }
    RecordProperty("slowest_follow_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()));
  }
  {
    SCOPED_TRACE("hidden with its minimised table, back with it");
    client->send("minimise t1");
    EXPECT_TRUE(eventually([&] { return !overlays().empty() && !overlays()[0].viewable; }));
    ASSERT_TRUE(screen->focus(table));
    EXPECT_TRUE(eventually([&] { return covers(table); }));
  }
  {
    SCOPED_TRACE("gone one pass after its table closes");
    client->send("close t1");
    EXPECT_TRUE(eventually([&] { return overlays().empty(); }, 10s));
  }
  {
    SCOPED_TRACE("the HUD off closes every overlay");
    const desktop::WindowId again = client->open("t2", 700, 500, "Winamax Lyon 1");
    ASSERT_TRUE(eventually([&] { return covers(again); }));
    invoke("set_hud", {{"on", false}});
    EXPECT_TRUE(eventually([&] { return overlays().empty(); }, 10s));
  }
}

// The overlay page in the program's own web view: its panels take the clicks the rest of the
// overlay lets through, the star marks the hand, a statistic opens the opponent window in front.
TEST_F(HudX11, TheOverlayPageDrawsPanelsThatTakeClicksAndOpenTheOpponent) {
  const desktop::WindowId table = client->open("t1", 800, 560, "Winamax Lyon 1");
  ASSERT_NE(table, 0u);
  client->send("paint t1 3366cc");
  const Rect placed{400, 200, 820, 600};
  ASSERT_TRUE(
      eventually([&] { return screen->frame(table) == placed || (screen->move_resize(table, placed), false); }));
  service.route("/api/hand-marks", {answer("{}")});
  const json villain = {{"seat", "v"},       {"place", 2},
                        {"name", "Villain"}, {"opp", "Villain"},
                        {"hands", 120},      {"stats", {{"vpip", {24.2, 29, 120}}, {"pfr", {18, 21, 117}}}}};
  start_hud("lyon.txt", "Lyon 1",
            {{"hud", "default"},
             {"hand", "1"},
             {"seats", {villain}},
             {"hands", {{{"id", "1"}, {"cards", {"Ah", "Kd"}}, {"pot_bb", 5}}}}});
  ASSERT_TRUE(eventually([&] { return covers(table); }));

  std::string overlay_view;
  ASSERT_TRUE(eventually([&] {
    for (const std::string& handle : driver->window_handles()) {
      driver->switch_to(handle);
      if (driver->execute("return location.pathname + ':' + document.querySelectorAll('.hud-panel').length") ==
          "/hud.html:1") {
        overlay_view = handle;
        return true;
      }
    }
    return false;
  })) << "the overlay page draws the villain's panel";

  // Page pixels of an element's centre, on the screen (the scale is 1 here).
  const auto centre_of = [&](const std::string& selector) {
    const json box = driver->execute(
        "const b = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return [b.left + b.width / 2, b.top + b.height / 2];",
        json::array({selector}));
    const Rect shown = *shown_overlay();
    return desktop::Point{shown.x + static_cast<int>(box[0].get<double>()),
                          shown.y + static_cast<int>(box[1].get<double>())};
  };
  const desktop::Point vpip = centre_of(".hud-panel [data-stat=vpip]");
  const desktop::Point star = centre_of(".hud-star");
  driver->switch_to(main_view);

  hand->move_pointer(star);
  ASSERT_TRUE(eventually([&] { return !hand->input_shape(overlay).empty(); }));
  hand->button(1, true);
  hand->button(1, false);
  EXPECT_TRUE(eventually([&] {
    for (const auto& r : service.requests()) {
      if (r.method == "POST" && r.path.starts_with("/api/hand-marks")) return true;
    }
    return false;
  })) << "the star posts the hand";
  driver->switch_to(overlay_view);
  EXPECT_TRUE(eventually(
      [&] { return driver->execute("return document.querySelector('.hud-star').textContent") == "\u2605"; }));
  driver->switch_to(main_view);

  hand->move_pointer(vpip);
  ASSERT_TRUE(eventually([&] { return !hand->input_shape(overlay).empty(); })) << "interactive over its panel";
  hand->button(1, true);
  hand->button(1, false);
  std::optional<desktop::WindowInfo> opponent;
  ASSERT_TRUE(eventually([&] { return (opponent = shown_opponent()).has_value(); }))
      << "a click on a statistic opens the opponent window";
  ASSERT_TRUE(eventually([&] { return screen->foreground() == opponent->id; })) << "in front, after the table";

  {
    SCOPED_TRACE("a click on the table beside it hides it");
    // A point of the table that neither the opponent window nor the overlay's panels cover.
    const Rect area = *screen->client_rect(table);
    const Rect beside = *screen->frame(opponent->id);
    std::optional<desktop::Point> elsewhere;
    for (int fy = 1; fy <= 9 && !elsewhere; fy += 2) {
      for (int fx = 9; fx >= 1 && !elsewhere; fx -= 2) {
        const desktop::Point p{area.x + area.width * fx / 10, area.y + area.height * fy / 10};
        if (!beside.contains(p) && !(std::abs(p.x - vpip.x) < 150 && std::abs(p.y - vpip.y) < 150)) elsewhere = p;
      }
    }
    ASSERT_TRUE(elsewhere) << "the opponent window covers the table: " << describe(beside);
    hand->move_pointer(*elsewhere);
    ASSERT_TRUE(eventually([&] { return hand->input_shape(overlay).empty(); })) << "click-through there";
    hand->button(1, true);
    hand->button(1, false);
    EXPECT_TRUE(eventually([&] {
      for (const auto& w : screen->windows()) {
        if (w.id == opponent->id && w.visible) return false;
      }
      return true;
    })) << "hidden once the table has the focus";
  }
}

// Panels stand where the player put them on every table of the same site and size: a drag in one
// overlay moves the panel in the other, in its page and in the area that takes the clicks.
TEST_F(HudX11, ADragMovesThePanelInEveryOverlayOfTheSameLayout) {
  const desktop::WindowId first = client->open("t1", 800, 560, "Winamax Lyon 1");
  const desktop::WindowId second = client->open("t2", 800, 560, "Winamax Lyon 2");
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(place(first, {40, 60, 820, 600}));
  ASSERT_TRUE(place(second, {1000, 400, 820, 600}));
  const json villain = {{"seat", "v"},       {"place", 2},
                        {"name", "Villain"}, {"opp", "Villain"},
                        {"hands", 120},      {"stats", {{"vpip", {24.2, 29, 120}}, {"pfr", {18, 21, 117}}}}};
  start_hud_for({{"lyon1.txt", "Lyon 1"}, {"lyon2.txt", "Lyon 2"}}, {{"hud", "default"}, {"seats", {villain}}});
  std::optional<desktop::WindowId> dragged_overlay;
  std::optional<desktop::WindowId> other_overlay;
  ASSERT_TRUE(eventually([&] {
    dragged_overlay = overlay_of(first);
    other_overlay = overlay_of(second);
    return dragged_overlay && other_overlay;
  })) << "an overlay over each table";

  const auto views = overlay_views(2, 1);
  ASSERT_EQ(views.size(), 2u) << "both overlay pages draw the villain's panel";
  const std::string dragged_view = views.at(selvanite::hud::overlay_label("hands/lyon1.txt"));
  const std::string other_view = views.at(selvanite::hud::overlay_label("hands/lyon2.txt"));
  driver->switch_to(dragged_view);
  const Rect from = page_box(".hud-panel");
  driver->switch_to(other_view);
  const Rect other_from = page_box(".hud-panel");
  driver->switch_to(main_view);
  ASSERT_EQ(from, other_from) << "one layout, one size: the same place";

  const Rect shown = *screen->shown_client_rects(std::vector<desktop::WindowId>{*dragged_overlay})[0];
  const desktop::Point grip{shown.x + from.x + from.width / 2, shown.y + from.y + from.height / 2};
  constexpr int dx = 160;
  constexpr int dy = 90;
  // Page points: where the panel stood, left bare by the drag, and where it goes.
  const desktop::Point old_place{from.x + from.width / 2, from.y + from.height / 2};
  const desktop::Point new_place{old_place.x + dx, old_place.y + dy};
  ASSERT_FALSE((Rect{from.x + dx, from.y + dy, from.width, from.height}.contains(old_place))) << describe(from);
  for (const desktop::WindowId window : {*dragged_overlay, *other_overlay}) {
    EXPECT_TRUE(eventually([&] { return drawn_at(window, old_place) == true; })) << "the panel drawn before the drag";
  }
  hand->move_pointer(grip);
  ASSERT_TRUE(eventually([&] { return !hand->input_shape(*dragged_overlay).empty(); })) << "interactive over its panel";
  hand->drag(grip, {grip.x + dx, grip.y + dy});
  const auto dropped = std::chrono::steady_clock::now();

  {
    SCOPED_TRACE("each overlay window holds the panel at its new place only, with or without a compositor");
    // Read from the windows themselves: a page that draws nothing where the panel stood must
    // leave the window clear there, whatever the window showed before. The pointer rests on the
    // panel meanwhile, as a player's hand does after a drop.
    const std::pair<const char*, desktop::WindowId> windows[] = {{"dragged", *dragged_overlay},
                                                                 {"other", *other_overlay}};
    for (const auto& [name, overlay] : windows) {
      SCOPED_TRACE(name);
      const desktop::WindowId window = overlay;  // a lambda may not take a structured binding
      EXPECT_TRUE(
          eventually([&] { return drawn_at(window, new_place) == true && drawn_at(window, old_place) == false; }, 10s))
          << "old place " << (drawn_at(window, old_place) == true ? "still drawn" : "clear") << ", new place "
          << (drawn_at(window, new_place) == true ? "drawn" : "clear");
      RecordProperty(std::string("drop_until_image_ms_") + name,
                     static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - dropped)
                                          .count()));
    }
  }

  // A share of the table is kept, so a pixel may go either way.
  const auto near = [](const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.width - b.width) <= 1 &&
           std::abs(a.height - b.height) <= 1;
  };
  const Rect to{from.x + dx, from.y + dy, from.width, from.height};
  Rect seen;
  driver->switch_to(dragged_view);
  EXPECT_TRUE(eventually([&] { return near(seen = page_box(".hud-panel"), to); }))
      << "dragged to " << describe(seen) << ", not " << describe(to);
  driver->switch_to(other_view);
  EXPECT_TRUE(eventually([&] { return near(seen = page_box(".hud-panel"), to); }))
      << "in the other overlay at " << describe(seen) << ", not " << describe(to);
  driver->switch_to(main_view);

  // The other overlay's panels were sent anew: its clicks are taken at the new place only.
  const Rect other_shown = *screen->shown_client_rects(std::vector<desktop::WindowId>{*other_overlay})[0];
  hand->move_pointer({other_shown.x + to.x + to.width / 2, other_shown.y + to.y + to.height / 2});
  std::vector<Rect> shape;
  EXPECT_TRUE(eventually([&] {
    shape = hand->input_shape(*other_overlay);
    return shape.size() == 1 && near(shape[0], to);
  })) << "the other overlay takes clicks at "
      << (shape.empty() ? "none" : describe(shape[0]));
}

// A request that the web service accepts and then holds up holds no overlay back: a table opened
// meanwhile, whose file the service answered before, gets its overlay at once.
TEST_F(HudX11, AStalledRequestHoldsNoOverlayBack) {
  const desktop::WindowId first = client->open("t1", 800, 560, "Winamax Lyon 1");
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(place(first, {40, 60, 820, 600}));
  start_hud_for({{"lyon1.txt", "Lyon 1"}, {"lyon2.txt", "Lyon 2"}}, json::object());
  ASSERT_TRUE(eventually([&] { return overlay_of(first).has_value(); }));

  service.hold("/api/stats/hud");
  selvanite::testing::write_file(hands / "lyon1.txt", "Winamax Poker - HandId: #2 - Lyon 1\nmore\n");
  ASSERT_EQ(service.wait_held(1, 30s), 1u) << "the next request is held";

  const desktop::WindowId second = client->open("t2", 800, 560, "Winamax Lyon 2");
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(place(second, {1000, 400, 820, 600}));
  // The request stays held until the test lets it go, so an overlay that comes at all came from
  // what was known before it; how soon (a pass, 2 s, on a quiet machine) is no matter for a test.
  EXPECT_TRUE(eventually([&] { return overlay_of(second).has_value(); }))
      << "the table opened while the request stalls has its overlay";
  EXPECT_EQ(service.wait_held(1, 0s), 1u) << "the request was still held";
  service.release();
}

// Answers the program cannot use: nested 100,000 deep inside a table, 100 MB of valid JSON, a
// redirect. The program lives through each, logs one line for each, and its memory stays below
// the size of the long one; the next good answer is used.
TEST_F(HudX11, RefusedAnswersLeaveTheProgramRunning) {
  const desktop::WindowId table = client->open("t1", 800, 560, "Winamax Lyon 1");
  ASSERT_NE(table, 0u);
  const int pid = program_pid();
  ASSERT_NE(pid, 0);
  const std::string good = json{
      {"tables",
       {{{"path", "hands/lyon.txt"},
         {"table_name", "Lyon 1"},
         {"seats", {{{"name", "Villain"}}}},
         {"site", "Winamax"},
         {"max_seats", 6}}}}}.dump();
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  selvanite::testing::ScriptedAnswer nested = answer(R"({"tables":[{"path":"hands/lyon.txt","x":)" + deep + "}]}");
  constexpr std::size_t long_size = 100'000'000;
  selvanite::testing::ScriptedAnswer long_one;
  long_one.fill_head = R"({"tables":[{"path":"hands/lyon.txt","pad":")";
  long_one.fill_tail = R"("}]})";
  long_one.fill = long_size - long_one.fill_head.size() - long_one.fill_tail.size();
  long_one.no_length = true;
  selvanite::testing::ScriptedAnswer moved = answer("");
  moved.status = 302;
  moved.headers = {{"Location", "/elsewhere"}};

  service.route("/api/stats/hud", {nested, long_one, moved, answer(good)});
  invoke("set_session", {{"token", "tok"}});
  invoke("add_folder", {{"path", hands.string()}});
  invoke("set_hud", {{"on", true}});
  selvanite::testing::write_file(hands / "lyon.txt", "Winamax Poker - HandId: #1 - Lyon 1\n");

  const auto log = [&] { return selvanite::testing::read_file(home.root() / "webdriver.log"); };
  const std::string prefix = "[selvanite] HUD: tables not read | Error: ";
  const std::vector<std::string> lines = {
      prefix + "the reply is refused: nested deeper than 512 levels\n",
      prefix + "the reply is refused: longer than 67108864 bytes\n",
      prefix + service.base_url() + "/api/stats/hud: status code 302\n",
  };
  const auto logged_line = [&](std::size_t i) { return log().find(lines[i]) != std::string::npos; };
  // The HUD at work and the first answer refused: the peak so far forgotten, the next one is the
  // long answer's (the next request comes a pass later, 2 s on).
  ASSERT_TRUE(eventually([&] { return logged_line(0); }, 60s)) << log();
  {
    std::ofstream reset("/proc/" + std::to_string(pid) + "/clear_refs");
    reset << "5";
  }
  const std::size_t rss_before = status_kb(pid, "VmRSS");
  ASSERT_TRUE(eventually([&] { return logged_line(2); }, 60s)) << log();
  // Read before the overlay opens, which costs memory of its own.
  const std::size_t peak = status_kb(pid, "VmHWM");
  RecordProperty("peak_growth_kb", std::to_string(peak > rss_before ? peak - rss_before : 0));
  // Far below what holding the answer would cost (its text, then its tree, then the stored copy);
  // the web views around make the program's own figure too noisy to hold it to the bound itself.
  EXPECT_LT(peak, rss_before + 2 * long_size / 1000) << "peak " << peak << " kB, " << rss_before << " kB before";
  ASSERT_TRUE(eventually([&] { return overlay_of(table).has_value(); }, 30s)) << "the good answer is used";
  const std::string logged = log();
  std::size_t from = 0;
  for (const std::string& line : lines) {
    const auto at = logged.find(line, from);
    EXPECT_NE(at, std::string::npos) << "no line " << line << "in:\n" << logged;
    if (at == std::string::npos) continue;
    EXPECT_EQ(logged.find(line, at + 1), std::string::npos) << "twice: " << line;
    from = at;
  }
  const json status = driver->invoke("status");
  EXPECT_TRUE(status.contains("answer")) << status.dump();
}

TEST_F(HudX11, TheOpponentWindowOpensBesideTheCursorAndHidesWhenLeft) {
  const desktop::WindowId table = client->open("t1", 600, 400, "Winamax Lyon 1");
  ASSERT_NE(table, 0u);
  hand->watch_maps();
  // Shown where it stays: its frame was mapped at the place it stands at now (not shown where it
  // was and moved an instant later), once for each opening.
  std::size_t opened = 0;
  const auto shown_in_place = [&](desktop::WindowId id) {
    ++opened;
    const auto maps = hand->maps_of(id);
    const auto now = hand->frame_of(id);
    EXPECT_EQ(maps.size(), opened) << "mapped once for each opening";
    ASSERT_FALSE(maps.empty());
    ASSERT_TRUE(now);
    const desktop::Point mapped_at{maps.back().x, maps.back().y};
    const desktop::Point stands_at{now->x, now->y};
    EXPECT_EQ(mapped_at, stands_at) << "mapped at " << describe(maps.back()) << ", then moved to " << describe(now);
  };
  hand->move_pointer({1900, 500});  // near the right edge: it opens to the cursor's left
  invoke("open_opponent", {{"target", {{"label", "Bob"}, {"site", "Winamax"}}}});
  std::optional<desktop::WindowInfo> opponent;
  const auto find = [&](const std::string& title) {
    for (const auto& w : screen->windows()) {
      if (w.title == title) return std::optional(w);
    }
    return std::optional<desktop::WindowInfo>();
  };
  ASSERT_TRUE(eventually([&] { return (opponent = find("Bob \u00b7 Winamax")).has_value() && opponent->visible; }));
  ASSERT_TRUE(eventually([&] {
    const auto area = screen->client_rect(opponent->id);
    return area && area->width == 660 && area->height == 620;
  })) << describe(screen->client_rect(opponent->id));
  // Placed by its outer size, the frame the window manager gives counted though it was never
  // shown before: the frame's right edge 12 pixels left of the cursor, its bottom on the
  // screen's, too low to stand 12 pixels below the cursor.
  EXPECT_TRUE(eventually([&] {
    const auto frame = screen->frame(opponent->id);
    return frame && frame->x + frame->width == 1900 - 12 && frame->y + frame->height == 1080;
  })) << "left of the cursor, on the screen: "
      << describe(screen->frame(opponent->id));
  // The focus arrives after the map; a loaded machine shows the gap.
  ASSERT_TRUE(eventually([&] { return screen->foreground() == opponent->id; })) << "it takes the focus";
  shown_in_place(opponent->id);

  // Hidden by the loss of its focus, then opened again elsewhere: the same window, retitled,
  // resized and framed beside the new cursor position each time.
  struct Reopen {
    desktop::Point cursor;
    json target;
    std::string title;
    int width, height;
  };
  const std::vector<Reopen> reopens = {
      {{100, 100}, {{"label", "Al"}, {"site", "iPoker"}, {"results", true}}, "Al \u00b7 iPoker", 1040, 760},
      {{400, 300}, {{"label", "Cy"}, {"site", "Winamax"}}, "Cy \u00b7 Winamax", 660, 620},
      {{1000, 200},
       {{"label", "Di"}, {"site", "Winamax"}, {"postflop", json::object()}},
       "Di \u00b7 Winamax",
       900,
       430},
  };
  for (const Reopen& reopen : reopens) {
    ASSERT_TRUE(screen->focus(table));
    ASSERT_TRUE(eventually([&] {
      return std::ranges::none_of(screen->windows(), [&](const auto& w) { return w.id == opponent->id && w.visible; });
    })) << "hidden when it loses the focus";
    hand->move_pointer(reopen.cursor);
    invoke("open_opponent", {{"target", reopen.target}});
    std::optional<desktop::WindowInfo> reused;
    ASSERT_TRUE(eventually([&] { return (reused = find(reopen.title)).has_value() && reused->visible; }))
        << reopen.title;
    EXPECT_EQ(reused->id, opponent->id) << "the same window, shown again";
    EXPECT_TRUE(eventually([&] {
      const auto area = screen->client_rect(reused->id);
      const auto frame = screen->frame(reused->id);
      return area && area->width == reopen.width && area->height == reopen.height && frame &&
             frame->x == reopen.cursor.x + 12 && frame->y == reopen.cursor.y + 12;
    })) << reopen.title
        << ": " << describe(screen->frame(reused->id)) << " for the cursor at " << reopen.cursor.x << ","
        << reopen.cursor.y;
    ASSERT_TRUE(eventually([&] { return screen->foreground() == opponent->id; })) << "it takes the focus";
    shown_in_place(reused->id);
  }
}

// A player keeps the tracker's main window open and in front beside the tables: the overlay's
// controls work as they do with the table in front, and a click on them leaves the window in
// front as it was (but the opponent window, which comes up in front of it).
TEST_F(HudX11, TheOverlayWorksWhileTheMainWindowIsInFront) {
  const desktop::WindowId table = client->open("t1", 800, 560, "Winamax Lyon 1");
  ASSERT_NE(table, 0u);
  client->send("paint t1 3366cc");
  ASSERT_TRUE(place(table, {100, 240, 820, 600}));
  service.route("/api/hand-marks", {answer("{}")});
  const json villain = {{"seat", "v"},       {"place", 2},
                        {"name", "Villain"}, {"opp", "Villain"},
                        {"hands", 120},      {"stats", {{"vpip", {24.2, 29, 120}}, {"pfr", {18, 21, 117}}}}};
  start_hud("lyon.txt", "Lyon 1",
            {{"hud", "default"},
             {"hand", "1"},
             {"seats", {villain}},
             {"hands", {{{"id", "1"}, {"cards", {"Ah", "Kd"}}, {"pot_bb", 5}}}}});
  ASSERT_TRUE(eventually([&] { return covers(table); }));
  const auto views = overlay_views(1, 1);
  ASSERT_EQ(views.size(), 1u) << "the overlay page draws the villain's panel";
  const std::string overlay_view = views.begin()->second;

  // The main window beside the table's overlay, shown and in front.
  std::optional<desktop::WindowInfo> main_window;
  for (const auto& w : screen->windows()) {
    if (w.title == "Tavelrune" && w.process == program_pid()) main_window = w;
  }
  ASSERT_TRUE(main_window);
  const desktop::WindowId main_id = main_window->id;
  // The main window in front, asked again until it is: on a loaded machine the window manager may
  // take longer than the desktop layer waits for it.
  const auto main_in_front = [&] { return screen->foreground() == main_id || (screen->focus(main_id), false); };
  // At its narrowest (720 px), whole on the screen: a window manager keeps it there.
  screen->move_resize(main_id, {1200, 40, 720, 900});
  ASSERT_TRUE(eventually([&] {
    const auto frame = screen->frame(main_id);
    return main_in_front() && frame && frame->x >= 1150;
  })) << "the main window in front beside the table: in front "
      << screen->foreground() << " of " << main_id << ", framed at "
      << (screen->frame(main_id) ? screen->frame(main_id)->x : -1);
  const Rect beside = *screen->frame(main_id);

  driver->switch_to(overlay_view);
  const Rect shown = *shown_overlay();
  const auto on_screen = [&](const Rect& box) {
    return desktop::Point{shown.x + box.x + box.width / 2, shown.y + box.y + box.height / 2};
  };
  const Rect panel = page_box(".hud-panel");
  const desktop::Point star = on_screen(page_box(".hud-star"));
  const desktop::Point vpip = on_screen(page_box(".hud-panel [data-stat=vpip]"));
  driver->switch_to(main_view);
  for (const desktop::Point p : {star, vpip, on_screen(panel)}) ASSERT_FALSE(beside.contains(p));

  const auto marks = [&] {
    return std::ranges::count_if(
        service.requests(), [](const auto& r) { return r.method == "POST" && r.path.starts_with("/api/hand-marks"); });
  };
  {
    SCOPED_TRACE("the star posts the hand once");
    hand->move_pointer(star);
    ASSERT_TRUE(eventually([&] { return !hand->input_shape(overlay).empty(); })) << "interactive over its panel";
    hand->button(1, true);
    hand->button(1, false);
    EXPECT_TRUE(eventually([&] { return marks() >= 1; })) << "no mark posted";
    driver->switch_to(overlay_view);
    EXPECT_TRUE(eventually(
        [&] { return driver->execute("return document.querySelector('.hud-star').textContent") == "\u2605"; }));
    driver->switch_to(main_view);
    EXPECT_EQ(marks(), 1);
    EXPECT_EQ(screen->foreground(), main_id) << "the click left the main window in front";
  }
  {
    SCOPED_TRACE("a panel drag moves the panel and is kept");
    constexpr int dx = -120;
    constexpr int dy = 70;
    const desktop::Point grip = on_screen(panel);
    hand->move_pointer(grip);
    ASSERT_TRUE(eventually([&] { return !hand->input_shape(overlay).empty(); }));
    hand->drag(grip, {grip.x + dx, grip.y + dy});
    driver->switch_to(overlay_view);
    Rect seen;
    EXPECT_TRUE(eventually([&] {
      seen = page_box(".hud-panel");
      return std::abs(seen.x - (panel.x + dx)) <= 1 && std::abs(seen.y - (panel.y + dy)) <= 1;
    })) << "the panel at "
        << describe(seen);
    driver->switch_to(main_view);
    EXPECT_EQ(screen->foreground(), main_id) << "the drag left the main window in front";
  }
  {
    SCOPED_TRACE("with hover on, the cursor resting on the table gives it the keyboard");
    const json grid = {{"hover", true}};
    invoke("tables_grid", {{"grid", grid}});
    const Rect area = *screen->client_rect(table);
    hand->move_pointer({area.x + area.width - 40, area.y + 40});
    EXPECT_TRUE(eventually([&] { return screen->foreground() == table; }, 10s)) << "the main window kept it";
    invoke("tables_grid", {{"grid", {{"hover", false}}}});
    ASSERT_TRUE(eventually(main_in_front));
  }
  {
    SCOPED_TRACE("a click on a statistic opens the opponent window in front, and the main window is back after it");
    driver->switch_to(overlay_view);
    const desktop::Point stat = on_screen(page_box(".hud-panel [data-stat=vpip]"));
    driver->switch_to(main_view);
    hand->move_pointer(stat);
    // The overlay takes the click at the statistic itself, not merely somewhere.
    ASSERT_TRUE(eventually([&] {
      return std::ranges::any_of(hand->input_shape(overlay), [&](const Rect& r) {
        return r.contains({stat.x - shown.x, stat.y - shown.y});
      });
    }));
    hand->button(1, true);
    hand->button(1, false);
    std::optional<desktop::WindowInfo> opponent;
    ASSERT_TRUE(eventually([&] { return (opponent = shown_opponent()).has_value(); }))
        << "no opponent window; in front " << screen->foreground() << " (main " << main_id << ", table " << table
        << ")";
    EXPECT_TRUE(eventually([&] { return screen->foreground() == opponent->id; }))
        << "in front " << screen->foreground();
    ASSERT_TRUE(eventually(main_in_front)) << "the player goes back to the main window";
    EXPECT_TRUE(eventually([&] {
      return std::ranges::none_of(screen->windows(), [&](const auto& w) { return w.id == opponent->id && w.visible; });
    })) << "the opponent window hides once left";
  }
}

// Where no compositing manager runs, an overlay exists only where it draws its panels, so the
// table shows between them (a clear pixel would be black); the overlay follows a manager as one
// comes and goes.
TEST_F(HudX11, TheTableShowsBetweenThePanelsWithOrWithoutACompositor) {
  const desktop::WindowId table = client->open("t1", 800, 560, "Winamax Lyon 1");
  ASSERT_NE(table, 0u);
  client->send("paint t1 3366cc");
  ASSERT_TRUE(place(table, {240, 240, 820, 600}));
  const json villain = {{"seat", "v"},       {"place", 2},
                        {"name", "Villain"}, {"opp", "Villain"},
                        {"hands", 120},      {"stats", {{"vpip", {24.2, 29, 120}}, {"pfr", {18, 21, 117}}}}};
  start_hud("lyon.txt", "Lyon 1", {{"hud", "default"}, {"seats", {villain}}});
  ASSERT_TRUE(eventually([&] { return covers(table); }));
  const auto views = overlay_views(1, 1);
  ASSERT_EQ(views.size(), 1u) << "the overlay page draws the villain's panel";
  driver->switch_to(views.begin()->second);
  const Rect panel = page_box(".hud-panel");
  driver->switch_to(main_view);
  const Rect shown = *shown_overlay();
  const Rect area = *screen->client_rect(table);
  const desktop::Point between{area.x + area.width / 2, area.y + area.height / 2};
  const desktop::Point on_panel{shown.x + panel.x + panel.width / 2, shown.y + panel.y + panel.height / 2};
  ASSERT_FALSE((Rect{shown.x + panel.x, shown.y + panel.y, panel.width, panel.height}.contains(between)));
  const auto screen_pixel = [&](desktop::Point at) -> std::optional<std::uint32_t> {
    const auto pixels = screen->read_pixels({at.x, at.y, 1, 1});
    if (!pixels) return std::nullopt;
    return pixels->at(0, 0);
  };
  const auto table_shows = [&] {
    return eventually(
        [&] {
          return screen_pixel(between) == felt && screen_pixel(on_panel) != felt &&
                 drawn_at(overlay, {panel.x + panel.width / 2, panel.y + panel.height / 2}) == true;
        },
        10s);
  };
  const bool composited = std::getenv("SELV_TEST_NO_COMPOSITOR") == nullptr;
  EXPECT_TRUE(table_shows()) << "between the panels " << std::hex << screen_pixel(between).value_or(0)
                             << ", on the panel " << screen_pixel(on_panel).value_or(0)
                             << (composited ? " with" : " without") << " a compositing manager";
  if (composited) return;

  {
    SCOPED_TRACE("a compositing manager comes: the whole window is there again");
    auto& session = XEnvironment::session();
    selv_test::Process compositor({"xcompmgr"}, session.environment(), home.root() / "xcompmgr.log");
    const std::vector<Rect> whole{{0, 0, shown.width, shown.height}};
    EXPECT_TRUE(eventually([&] { return hand->bounding_shape(overlay) == whole; }, 10s));
    EXPECT_TRUE(table_shows());
    compositor.stop(5s);
  }
  {
    SCOPED_TRACE("and goes: the overlay is its panels again");
    EXPECT_TRUE(eventually([&] { return hand->bounding_shape(overlay).size() == 1; }, 10s));
    EXPECT_TRUE(table_shows());
  }
}

}  // namespace
