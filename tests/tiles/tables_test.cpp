#include "tiles/tables.h"

#include <gtest/gtest.h>

#include "desktop/memory.h"

namespace selvanite::tiles {
namespace {

using desktop::MemoryDesktop;
using desktop::MemoryWindow;

MemoryWindow window_of(std::string title, std::string executable, Rect frame = {10, 20, 800, 600}) {
  MemoryWindow window;
  window.title = std::move(title);
  window.executable = std::move(executable);
  window.frame = frame;
  return window;
}

TEST(CollectTables, ListsTablesFrontToBackAndSkipsTheRest) {
  MemoryDesktop screen;
  // Opened back to front: each new window comes in front.
  const auto stars = screen.open(window_of("Altair - NL 2", "C:\\PokerStars\\PokerStars.exe", {0, 0, 500, 400}));
  auto hidden = window_of("Winamax Table 2", "C:\\Winamax\\Winamax.exe");
  hidden.visible = false;
  screen.open(hidden);
  auto owned = window_of("Winamax Table 3", "C:\\Winamax\\Winamax.exe");
  owned.owner = stars;
  screen.open(owned);
  screen.open(window_of("", "C:\\Winamax\\Winamax.exe"));
  screen.open(window_of("Winamax Lobby", "/usr/bin/firefox"));
  screen.open(window_of("PokerStars Lobby - x", "C:\\PokerStars\\PokerStars.exe"));
  auto minimised = window_of("NL 10 | Table 4", "C:\\PMU\\PokerClient.exe");
  minimised.minimised = true;
  const auto ipoker = screen.open(minimised);
  const auto winamax = screen.open(window_of("Winamax Table 1", "/opt/wine/Winamax.exe", {5, 6, 700, 500}));

  const std::vector<TableWindow> expected{
      {"Winamax Table 1", "Winamax", winamax, {5, 6, 700, 500}, {5, 6, 700, 500}},
      // Far off while minimised; its normal frame is where it comes back to.
      {"NL 10 | Table 4", "iPoker", ipoker, desktop::minimised_frame, {10, 20, 800, 600}},
      {"Altair - NL 2", "PokerStars", stars, {0, 0, 500, 400}, {0, 0, 500, 400}},
  };
  EXPECT_EQ(collect_tables(screen), expected);

  screen.restack({stars, winamax});
  const auto reordered = collect_tables(screen);
  ASSERT_EQ(reordered.size(), 3U);
  EXPECT_EQ(reordered[0].hwnd, stars);
  EXPECT_EQ(reordered[1].hwnd, winamax);
}

TEST(CollectTables, EmptyWithoutTables) {
  MemoryDesktop screen;
  EXPECT_TRUE(collect_tables(screen).empty());
  screen.open(window_of("Terminal", "/usr/bin/xterm"));
  EXPECT_TRUE(collect_tables(screen).empty());
}

TEST(CollectTables, ATitleThatIsNotUtf8IsReadWithReplacements) {
  MemoryDesktop screen;
  const auto table =
      screen.open(window_of("Winamax \xFF"
                            "Table",
                            "C:\\Winamax\\Winamax.exe"));
  const auto tables = collect_tables(screen);
  ASSERT_EQ(tables.size(), 1U);
  EXPECT_EQ(tables[0].hwnd, table);
  EXPECT_EQ(tables[0].title, "Winamax \xEF\xBF\xBDTable");
}

}  // namespace
}  // namespace selvanite::tiles
