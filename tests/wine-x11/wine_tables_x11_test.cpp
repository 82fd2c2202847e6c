// Real Wine windows, as the clients make them, seen through the X11 desktop and by the whole
// program: the Win32 test table runs under Wine as a copy named like each room's executable.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "base/log.h"
#include "hotkeys/button_presser.h"
#include "reader/layout.h"
#include "rooms/recognition.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x11_desktop_test.h"
#include "tools/fake_web_service.h"
#include "tools/wine_table.h"

namespace {

using desktop::Point;
using desktop::Rect;
using desktop::WindowId;
using selvanite::rooms::Room;
using std::chrono::milliseconds;

class WineTables : public selv_test::X11DesktopTest {
 protected:
  static void SetUpTestSuite() {
    X11DesktopTest::SetUpTestSuite();
    if (!has_session()) return;
    s_prefix = tools::WinePrefix::make(session().display()).release();
    if (s_prefix != nullptr) {
      std::cout << "wineboot took " << s_prefix->boot_time().count() << " ms\n";
    }
  }
  static void TearDownTestSuite() {
    delete s_prefix;
    s_prefix = nullptr;
    X11DesktopTest::TearDownTestSuite();
  }
  void SetUp() override {
    X11DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(s_prefix, nullptr) << "no Wine prefix (wineboot failed)";
  }

  std::unique_ptr<tools::WineTable> table(const tools::WineTable::Options& options) {
    auto started = tools::WineTable::start(*s_prefix, options);
    EXPECT_NE(started, nullptr) << options.executable_name;
    return started;
  }

  // The table's window once it is shown: the one top-level window with its title.
  WindowId shown(tools::WineTable& t, const std::string& title) {
    WindowId found = desktop::no_window;
    const bool seen = eventually(
        [&] {
          for (const auto& info : m_desktop->windows()) {
            if (info.title == title && info.visible) {
              found = info.id;
              return true;
            }
          }
          return false;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(seen) << title << " never shown; the table logged " << ::testing::PrintToString(t.lines())
                      << "; Wine said: " << t.output();
    return found;
  }

  static tools::WinePrefix* s_prefix;
};

tools::WinePrefix* WineTables::s_prefix = nullptr;

struct Recognition {
  const char* executable;
  const char* title;
  bool borderless;
  Room room;
};

// The desktop reads a Wine program's executable from the path Wine started it as.
TEST_F(WineTables, ATableIsRecognisedAsOfItsRoomFramedOrBorderless) {
  const std::vector<Recognition> cases{
      {"Winamax.exe", "Winamax Lyon 1", false, selvanite::rooms::room_winamax},
      {"Winamax.exe", "Winamax Lyon 2", true, selvanite::rooms::room_winamax},
      {"PokerStars.exe", "Halley II - $0.01/$0.02 USD - No Limit Hold'em", false, selvanite::rooms::room_pokerstars},
      {"PokerStars.exe", "PokerStars Lobby - Logged in as player", false, std::nullopt},
  };
  // All at once: each takes Wine a few seconds to show.
  std::vector<std::unique_ptr<tools::WineTable>> tables;
  for (const Recognition& c : cases) {
    tables.push_back(table({.executable_name = c.executable, .title = c.title, .borderless = c.borderless}));
    ASSERT_NE(tables.back(), nullptr);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Recognition& c = cases[i];
    SCOPED_TRACE(c.title);
    const WindowId id = shown(*tables[i], c.title);
    ASSERT_NE(id, desktop::no_window);
    EXPECT_EQ(selvanite::rooms::room_of_window(*m_desktop, id), c.room)
        << "executable read: " << m_desktop->executable(id);
  }
}

// A press posted at a screen point arrives at the same pixel of the client area, framed or not.
TEST_F(WineTables, APostedClickReachesTheExactClientPixel) {
  for (const bool borderless : {false, true}) {
    SCOPED_TRACE(borderless ? "borderless" : "framed");
    auto t = table({.title = "Winamax Lyon 3", .borderless = borderless});
    ASSERT_NE(t, nullptr);
    const WindowId id = shown(*t, "Winamax Lyon 3");
    ASSERT_NE(id, desktop::no_window);
    ASSERT_TRUE(t->expect("ready").has_value());
    const auto area = m_desktop->client_rect(id);
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->width, 800);
    EXPECT_EQ(area->height, 550);
    const Point at{area->x + 123, area->y + 321};
    ASSERT_TRUE(m_desktop->post_mouse(id, desktop::MouseMessage::move, at).has_value());
    ASSERT_TRUE(m_desktop->post_mouse(id, desktop::MouseMessage::left_down, at).has_value());
    ASSERT_TRUE(m_desktop->post_mouse(id, desktop::MouseMessage::left_up, at).has_value());
    EXPECT_EQ(t->expect("button down"), "button down left 123 321") << ::testing::PrintToString(t->lines());
    EXPECT_EQ(t->expect("button up"), "button up left 123 321");
    t.reset();
    ASSERT_TRUE(eventually([&] { return !listed(id).has_value(); }));
  }
}

// Activating a table that another one hides hands it the keyboard: the player's keys reach it.
TEST_F(WineTables, FocusHandsATableTheKeyboard) {
  auto behind = table({.title = "Winamax Lyon 6", .borderless = true});
  ASSERT_NE(behind, nullptr);
  const WindowId id = shown(*behind, "Winamax Lyon 6");
  ASSERT_NE(id, desktop::no_window);
  ASSERT_TRUE(behind->expect("focus in").has_value());
  auto front = table({.title = "Winamax Lyon 7"});
  ASSERT_NE(front, nullptr);
  const WindowId front_id = shown(*front, "Winamax Lyon 7");
  ASSERT_NE(front_id, desktop::no_window);
  ASSERT_TRUE(front->expect("focus in").has_value());
  ASSERT_TRUE(behind->expect("focus out").has_value());
  // The window manager names the active window a moment after Wine has the keyboard.
  ASSERT_TRUE(eventually([&] { return m_desktop->foreground() == front_id; }));

  ASSERT_TRUE(m_desktop->focus(id));
  EXPECT_TRUE(behind->expect("focus in").has_value()) << ::testing::PrintToString(behind->lines());
  EXPECT_TRUE(eventually([&] { return m_desktop->foreground() == id; }));
  m_outside->key("Return", true);
  m_outside->key("Return", false);
  EXPECT_EQ(behind->expect("key down"), "key down 13");  // VK_RETURN
  EXPECT_EQ(behind->expect("key up"), "key up 13");
  EXPECT_FALSE(front->expect("key", milliseconds(0)).has_value());
}

// A client asks for the player with FlashWindowEx while another table is in front: the desktop's
// flash watch reports it.
TEST_F(WineTables, FlashWindowExIsAFlash) {
  auto waiting = table({.title = "Winamax Lyon 4"});
  ASSERT_NE(waiting, nullptr);
  const WindowId id = shown(*waiting, "Winamax Lyon 4");
  ASSERT_NE(id, desktop::no_window);
  auto front = table({.title = "Winamax Lyon 5"});
  ASSERT_NE(front, nullptr);
  ASSERT_NE(shown(*front, "Winamax Lyon 5"), desktop::no_window);
  ASSERT_TRUE(front->expect("focus in").has_value());
  ASSERT_TRUE(m_desktop->watch(desktop::Watch::flashes).has_value());
  (void)m_desktop->take_events();
  waiting->send("flash");
  ASSERT_TRUE(waiting->expect("flashed").has_value());
  std::vector<WindowId> flashed;
  eventually([&] {
    for (const auto& e : m_desktop->take_events()) {
      if (e.kind == desktop::EventKind::flash) flashed.push_back(e.window);
    }
    return !flashed.empty();
  });
  EXPECT_EQ(flashed, std::vector<WindowId>{id});
}

// The whole program beside Wine tables, on the suite's display (openbox, no compositing manager):
// signed in to a loopback stand-in of the web service, the HUD on, driven through WebDriver.
class WineProgram : public WineTables {
 protected:
  void SetUp() override {
    WineTables::SetUp();
    if (HasFatalFailure()) return;
    service.keep_bodies(true);
    selv_test::Environment env = home.environment(session().display());
    env["SELVANITE_API"] = service.base_url();
    driver = std::make_unique<selv_test::WebDriver>(env, home.root() / "webdriver.log");
    driver->start_session(SELV_PROGRAM, {"--automation", "--minimized"});
    main_view = driver->window_handle();
  }

  nlohmann::json answer(const std::string& command, const nlohmann::json& args = nlohmann::json::object()) {
    const nlohmann::json reply = driver->invoke(command, args);
    EXPECT_TRUE(reply.contains("answer")) << command << ": " << reply.dump();
    return reply.value("answer", nlohmann::json());
  }

  // The web service answers every HUD request with one Winamax table, `name`, of the file labelled
  // `label`, a villain seated; then the player signs in and turns the HUD on.
  void start_hud(const std::string& label, const std::string& name) {
    const nlohmann::json villain = {
        {"seat", "v"},      {"place", 2},   {"name", "Villain"},
        {"opp", "Villain"}, {"hands", 120}, {"stats", {{"vpip", {24.2, 29, 120}}, {"pfr", {18, 21, 117}}}}};
    const nlohmann::json table = {{"path", label},  {"table_name", name}, {"site", "Winamax"},
                                  {"max_seats", 6}, {"hud", "default"},   {"seats", {villain}}};
    selvanite::testing::ScriptedAnswer tables;
    tables.body = nlohmann::json{{"tables", {table}}}.dump();
    service.route("/api/stats/hud", {tables});
    answer("set_session", {{"token", "tok"}});
    answer("set_hud", {{"on", true}});
  }

  // The HUD requests that carried this text.
  std::size_t hud_requests_with(const std::string& text) {
    std::size_t found = 0;
    for (const auto& request : service.requests()) {
      if (request.path.starts_with("/api/stats/hud") && request.body.find(text) != std::string::npos) ++found;
    }
    return found;
  }

  // The program's shown overlay over the table's client area, if any.
  std::optional<WindowId> overlay_over(WindowId table) {
    const auto area = m_desktop->client_rect(table);
    if (!area) return std::nullopt;
    for (const auto& w : m_desktop->stacking_order()) {
      if (!w.unmanaged || !w.viewable) continue;
      const auto facts = m_desktop->facts_of(std::vector<WindowId>{w.client}, desktop::Facts::title);
      if (!facts[0] || facts[0]->title != "Tavelrune HUD") continue;
      const auto shown = m_desktop->shown_client_rects(std::vector<WindowId>{w.client})[0];
      if (shown && shown->x <= area->x && shown->y <= area->y && shown->x + shown->width >= area->x + area->width &&
          shown->y + shown->height >= area->y + area->height) {
        return w.client;
      }
    }
    return std::nullopt;
  }

  // The page box of the first panel an overlay page draws, in its window; none before one does.
  std::optional<Rect> panel_box() {
    std::optional<Rect> box;
    eventually(
        [&] {
          for (const std::string& handle : driver->window_handles()) {
            driver->switch_to(handle);
            const nlohmann::json seen = driver->execute(
                "const p = document.querySelector('.hud-panel');"
                "if (location.pathname !== '/hud.html' || !p) return null;"
                "const b = p.getBoundingClientRect(); return [b.left, b.top, b.width, b.height];");
            if (seen.is_array()) {
              const auto left = static_cast<int>(std::floor(seen[0].get<double>()));
              const auto top = static_cast<int>(std::floor(seen[1].get<double>()));
              box = Rect{left, top, static_cast<int>(std::ceil(seen[0].get<double>() + seen[2].get<double>())) - left,
                         static_cast<int>(std::ceil(seen[1].get<double>() + seen[3].get<double>())) - top};
              return true;
            }
          }
          return false;
        },
        std::chrono::seconds(60));
    driver->switch_to(main_view);
    return box;
  }

  [[nodiscard]] std::string log_text() const {
    std::ifstream in(home.root() / "webdriver.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  selv_test::TempHome home;
  selvanite::testing::FakeWebService service;
  std::unique_ptr<selv_test::WebDriver> driver;
  std::string main_view;
};

// A client that a launcher starts in a prefix of its own, under the launcher's user: the program,
// started with neither that prefix nor that user, finds the hand the table writes there, and the
// table gets its HUD.
TEST_F(WineProgram, AHandWrittenInAClientsOwnPrefixReachesTheHud) {
  auto launcher = tools::WinePrefix::copy_of(*s_prefix);
  ASSERT_NE(launcher, nullptr);
  std::cout << "the prefix copy took " << launcher->boot_time().count() << " ms\n";
  const std::filesystem::path history =
      launcher->path() / "drive_c/users/steamuser/AppData/Roaming/winamax/documents/accounts/alice/history";
  std::filesystem::create_directories(history);
  start_hud("Winamax/alice/lyon8.txt", "Lyon 8");
  auto t = tools::WineTable::start(*launcher, {.title = "Winamax Lyon 8", .hands = history / "lyon8.txt"});
  ASSERT_NE(t, nullptr);
  const WindowId id = shown(*t, "Winamax Lyon 8");
  ASSERT_NE(id, desktop::no_window);
  t->send("hand");
  ASSERT_TRUE(t->expect("hand 1").has_value()) << ::testing::PrintToString(t->lines());
  EXPECT_TRUE(eventually([&] { return hud_requests_with("HandId: #1-1-1") > 0; }, std::chrono::seconds(60)))
      << "the hand was never sent for the HUD; the program logged:\n"
      << log_text();
  EXPECT_TRUE(eventually([&] { return overlay_over(id).has_value(); }, std::chrono::seconds(60)))
      << "no overlay over the table; the program logged:\n"
      << log_text();
}

// With the HUD on and no compositing manager, a panel that the player dragged over the table's
// Check / Call row hides nothing from the Fold hotkey: the table, lit there, gets one click on
// its Fold button.
TEST_F(WineProgram, AWineTableWithItsHudAndNoCompositorFoldPressesOnce) {
  const std::filesystem::path hands = home.root() / "hands";
  std::filesystem::create_directories(hands);
  answer("add_folder", {{"path", hands.string()}});
  const nlohmann::json rows = answer("set_hotkeys", {{"keys", {{"fold", "Ctrl+Alt+KeyF"}}}});
  ASSERT_TRUE(rows.is_array()) << rows.dump();
  start_hud("hands/lyon9.txt", "Lyon 9");
  auto t = table({.title = "Winamax Lyon 9", .borderless = true, .hands = hands / "lyon9.txt"});
  ASSERT_NE(t, nullptr);
  const WindowId id = shown(*t, "Winamax Lyon 9");
  ASSERT_NE(id, desktop::no_window);
  ASSERT_TRUE(t->expect("ready").has_value());
  t->send("hand");
  ASSERT_TRUE(t->expect("hand 1").has_value());
  std::optional<WindowId> overlay;
  ASSERT_TRUE(eventually([&] { return (overlay = overlay_over(id)).has_value(); }, std::chrono::seconds(60)))
      << log_text();

  // Where the presser looks: the Check / Call row of the table's frame (borderless: its client area).
  const Rect frame = *m_desktop->frame(id);
  const Rect area = *m_desktop->client_rect(id);
  ASSERT_EQ(frame, area);
  const auto layout = *selvanite::reader::for_room("Winamax");
  const selvanite::reader::Keys& keys = *layout.keys;
  const float f =
      selvanite::hotkeys::anchor_factor(layout, static_cast<float>(frame.width), static_cast<float>(frame.height));
  const Point first = selvanite::hotkeys::share_to_pixel(frame, f, keys.lit_x[0], keys.call[1]);
  const Point last = selvanite::hotkeys::share_to_pixel(frame, f, keys.lit_x[1], keys.call[1]);
  const Point middle{(first.x + last.x) / 2, first.y};
  const Point fold = selvanite::hotkeys::share_to_pixel(frame, f, keys.fold[0], keys.fold[1]);
  t->send("fill " + std::to_string(first.x - area.x - 6) + " " + std::to_string(first.y - area.y - 6) + " " +
          std::to_string(last.x - first.x + 13) + " 13 ff0000");
  ASSERT_TRUE(t->expect("filled").has_value());
  const auto screen_at = [&](Point at) {
    const auto pixels = m_desktop->read_pixels({at.x, at.y, 1, 1});
    return pixels ? pixels->at(0, 0) : 0xffffffffu;
  };
  ASSERT_TRUE(eventually([&] { return screen_at(middle) == 0xff0000u; })) << "the row is lit";

  // The player drags the villain's panel over the lit row.
  const auto panel = panel_box();
  ASSERT_TRUE(panel.has_value()) << "the overlay page draws no panel";
  const Rect shown = *m_desktop->shown_client_rects(std::vector<WindowId>{*overlay})[0];
  const Point grip{shown.x + panel->x + panel->width / 2, shown.y + panel->y + panel->height / 2};
  ASSERT_GT(panel->width, last.x - first.x + 2) << "a panel covers every probe";
  m_outside->move_pointer(grip);
  ASSERT_TRUE(eventually([&] { return !m_outside->input_shape(*overlay).empty(); })) << "interactive over its panel";
  m_outside->drag(grip, middle);
  ASSERT_TRUE(eventually([&] {
    return screen_at(first) != 0xff0000u && screen_at(middle) != 0xff0000u && screen_at(last) != 0xff0000u;
  })) << "the panel hides the row on the screen: "
      << std::hex << screen_at(middle);

  // Fold, the pointer on the table away from the panel.
  m_outside->move_pointer({area.x + 40, area.y + 40});
  m_outside->key("Control_L", true);
  m_outside->key("Alt_L", true);
  m_outside->key("f", true);
  m_outside->key("f", false);
  m_outside->key("Alt_L", false);
  m_outside->key("Control_L", false);
  const std::string pressed = "Fold pressed on table " + selvanite::hex(id);
  EXPECT_TRUE(eventually([&] { return log_text().find(pressed) != std::string::npos; })) << "the program logged:\n"
                                                                                         << log_text();
  const std::string click =
      "button down left " + std::to_string(fold.x - area.x) + " " + std::to_string(fold.y - area.y);
  EXPECT_EQ(t->expect("button down"), click) << ::testing::PrintToString(t->lines());
  EXPECT_TRUE(t->expect("button up").has_value());
  EXPECT_FALSE(t->expect("button down", std::chrono::milliseconds(0)).has_value()) << "one press";
}

}  // namespace
