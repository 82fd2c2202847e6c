// Table windows, monitors and cells on a real X server, with fake table clients as the tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/x11.h"
#include "rooms/recognition.h"
#include "support/x11_desktop_test.h"
#include "tiles/cells.h"
#include "tiles/tables.h"
#include "tiles/window_moves.h"
#include "tools/fake_table_client.h"

namespace selvanite::tiles {
namespace {

using desktop::WindowId;

class TablesX11 : public selv_test::X11DesktopTest {
 protected:
  [[nodiscard]] std::vector<WindowId> table_ids() {
    std::vector<WindowId> ids;
    for (const auto& t : collect_tables(*m_desktop)) ids.push_back(t.hwnd);
    return ids;
  }
};

TEST_F(TablesX11, RecognisesTablesAndRoomsOfNativeAndWineClients) {
  struct Case {
    const char* name;
    const char* executable;  // the running copy's file name
    const char* argv0;       // a Windows path for a client under Wine; empty: native
    const char* title;       // as the client sets it (\xNN escapes)
    std::optional<std::string> room;
    std::string read_title;
  };
  const Case cases[] = {
      {"native_pokerstars", "PokerStars.exe", "", "Altair - NL 2", "PokerStars", "Altair - NL 2"},
      {"wine_winamax", "wine64-preloader", "C:\\Program Files\\Winamax\\Winamax.exe", "Winamax Lyon 3", "Winamax",
       "Winamax Lyon 3"},
      {"wine_ipoker", "wine-preloader", "C:\\PMU Poker\\PokerClient.exe", "NL 10 | Table 4", "iPoker",
       "NL 10 | Table 4"},
      {"title_not_utf8", "WINAMAX.EXE", "", "Winamax \\xff Nice", "Winamax", "Winamax \xEF\xBF\xBD Nice"},
      {"lobby", "PokerStars.exe", "", "PokerStars Lobby - Logged in", std::nullopt, ""},
      {"other_program", "firefox", "", "Winamax Table - Firefox", std::nullopt, ""},
      {"wine_other_program", "wine64-preloader", "C:\\Tools\\notepad.exe", "Winamax Table 1", std::nullopt, ""},
  };
  std::vector<std::unique_ptr<tools::FakeTableClient>> clients;
  std::vector<WindowId> ids;
  for (const Case& c : cases) {
    clients.push_back(client(c.executable, c.argv0));
    ASSERT_NE(clients.back(), nullptr) << c.name;
    ids.push_back(open(*clients.back(), "w", c.title));
  }
  // A dialog of a table client is never a table itself.
  const WindowId dialog = open(*clients[1], "dialog", "Winamax Settings");
  clients[1]->send("owner dialog w");
  ASSERT_TRUE(eventually([&] { return m_desktop->owner(dialog) == ids[1]; }));

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(rooms::room_of_window(*m_desktop, ids[i]), c.room) << c.name;
  }
  EXPECT_EQ(rooms::window_exe_stem(*m_desktop, ids[1]), "Winamax");
  EXPECT_EQ(rooms::window_exe_stem(*m_desktop, ids[0]), "PokerStars");

  // Front to back: the last opened table is listed first.
  const auto tables = collect_tables(*m_desktop);
  std::vector<TableWindow> ours;
  for (const auto& t : tables) {
    if (std::ranges::find(ids, t.hwnd) != ids.end() || t.hwnd == dialog) ours.push_back(t);
  }
  ASSERT_EQ(ours.size(), 4U);
  for (std::size_t k = 0; k < ours.size(); ++k) {
    const std::size_t i = 3 - k;  // cases 0..3 are tables, opened in that order
    EXPECT_EQ(ours[k].hwnd, ids[i]) << cases[i].name;
    EXPECT_EQ(ours[k].room, *cases[i].room) << cases[i].name;
    EXPECT_EQ(ours[k].title, cases[i].read_title) << cases[i].name;
    EXPECT_EQ(ours[k].rect, m_outside->frame_of(ids[i])) << cases[i].name;
  }

  // A minimised table is still listed, at the place minimised windows report.
  clients[0]->send("minimise w");
  ASSERT_TRUE(eventually([&] { return m_desktop->window(ids[0]) && m_desktop->window(ids[0])->minimised; }));
  const auto after = collect_tables(*m_desktop);
  const auto minimised = std::ranges::find(after, ids[0], &TableWindow::hwnd);
  ASSERT_NE(minimised, after.end());
  EXPECT_EQ(minimised->rect, desktop::minimised_frame);

  // A table that closes is gone from the next listing.
  clients[2]->send("close w");
  ASSERT_TRUE(eventually([&] {
    const auto listed = table_ids();
    return std::ranges::find(listed, ids[2]) == listed.end();
  }));
}

TEST_F(TablesX11, MovesTablesIntoTheCellsOfEachMonitor) {
  ASSERT_TRUE(session().split_screen("LEFT-1", "RIGHT-1"));
  ASSERT_TRUE(eventually([&] { return collect_monitors(*m_desktop).size() >= 2; }));

  Grid grid;
  grid.cells = {{"RIGHT-1", 1}, {"LEFT-1", 4}};
  const auto cells = all_cells(*m_desktop, grid);
  const std::vector<Rect> expected{
      {0, 0, 480, 540}, {480, 0, 480, 540}, {0, 540, 480, 540}, {480, 540, 480, 540}, {960, 0, 960, 1080}};
  EXPECT_EQ(cells, expected);

  struct Case {
    const char* name;
    const char* before;  // a command for the client first, or ""
    std::size_t cell;
  };
  const Case cases[] = {{"normal", "", 3}, {"minimised", "minimise t", 4}, {"maximised", "maximise t", 1}};
  auto c = client("PokerStars.exe");
  const WindowId table = open(*c, "t", "Altair - NL 2", 640, 480);
  const WindowId front = open(*c, "front", "Vega - NL 5");
  ASSERT_TRUE(m_desktop->focus(front));
  ASSERT_TRUE(eventually([&] { return m_desktop->foreground() == front; }));

  for (const Case& k : cases) {
    if (*k.before != '\0') {
      c->send(k.before);
      ASSERT_TRUE(eventually([&] {
        const auto info = m_desktop->window(table);
        return info && (info->minimised || info->maximised);
      })) << k.name;
    }
    const Rect target = fit_in_cell(640, 480, cells[k.cell]);
    ASSERT_TRUE(place_window(*m_desktop, table, target)) << k.name;
    EXPECT_TRUE(eventually([&] { return m_outside->frame_of(table) == target; })) << k.name;
    EXPECT_EQ(cell_of_rect(*m_desktop->frame(table), cells), k.cell) << k.name;
    const auto info = m_desktop->window(table);
    EXPECT_FALSE(info->minimised || info->maximised) << k.name;
    EXPECT_EQ(m_desktop->foreground(), front) << k.name << ": placing never activates";
    EXPECT_EQ(table_ids(), (std::vector<WindowId>{front, table})) << k.name << ": nor restacks";
  }

  session().join_screen("LEFT-1", "RIGHT-1");
  EXPECT_TRUE(eventually([&] { return collect_monitors(*m_desktop).size() == 1; }));
}

TEST_F(TablesX11, RaiseTableBringsItToTheFrontWithTheKeyboard) {
  auto c = client("Winamax.exe");
  const WindowId back = open(*c, "back", "Winamax Lyon 1");
  const WindowId front = open(*c, "front", "Winamax Nice 2");
  ASSERT_TRUE(m_desktop->focus(front));
  ASSERT_TRUE(eventually([&] { return m_desktop->foreground() == front; }));
  *lock_last_own_activation() = std::nullopt;

  const Instant now = Clock::now();
  EXPECT_TRUE(raise_table(*m_desktop, back, now));
  EXPECT_EQ(*lock_last_own_activation(), now);
  EXPECT_TRUE(eventually([&] { return m_desktop->foreground() == back; }));
  EXPECT_TRUE(eventually([&] { return table_ids() == std::vector<WindowId>{back, front}; }));
  EXPECT_TRUE(c->expect("focus back in").has_value());

  // A minimised table comes back too.
  c->send("minimise front");
  ASSERT_TRUE(eventually([&] { return m_desktop->window(front) && m_desktop->window(front)->minimised; }));
  EXPECT_TRUE(raise_table(*m_desktop, front));
  EXPECT_TRUE(eventually([&] {
    const auto info = m_desktop->window(front);
    return info && !info->minimised && m_desktop->foreground() == front;
  }));
}

TEST_F(TablesX11, FocusTableHandsTheKeyboardOnlyWhenNeeded) {
  auto c = client("PokerClient.exe");
  const WindowId back = open(*c, "back", "NL 2 | Table 1");
  const WindowId front = open(*c, "front", "NL 2 | Table 2");
  ASSERT_TRUE(m_desktop->focus(front));
  ASSERT_TRUE(eventually([&] { return m_desktop->foreground() == front; }));

  *lock_last_own_activation() = std::nullopt;
  testing::internal::CaptureStderr();
  focus_table(*m_desktop, front);
  EXPECT_EQ(*lock_last_own_activation(), std::nullopt) << "the table in front is left alone";

  focus_table(*m_desktop, back);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(lock_last_own_activation()->has_value());
  EXPECT_TRUE(eventually([&] { return m_desktop->foreground() == back; }));
  EXPECT_TRUE(c->expect("focus back in").has_value());
}

}  // namespace
}  // namespace selvanite::tiles
