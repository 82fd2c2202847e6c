// Real Wine windows, as the clients make them, seen through the X11 desktop: the Win32 test table
// runs under Wine as a copy named like each room's executable.
#include <gtest/gtest.h>

#include <iostream>

#include "rooms/recognition.h"
#include "support/x11_desktop_test.h"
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

}  // namespace
