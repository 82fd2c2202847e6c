// Listing the tables reads every window's title and owner, and the rest only of windows whose
// title a room's client could give a table.
#include <gtest/gtest.h>

#include "rooms/recognition.h"
#include "scene.h"
#include "tiles/tables.h"

namespace selvanite::tiles {
namespace {

using testing::Scene;

TEST(SomeRoomAcceptsTitle, IsTheTitleHalfOfTheRoomRule) {
  const std::pair<const char*, bool> cases[] = {
      {"Winamax Lyon 1", true},
      {"Altair - NL 2", true},
      {"NL 10 | Table 4", true},
      {"winamax Lyon 1", false},
      {"PokerStars Lobby - x", false},
      {"Document 1", false},
      {"", false},
      {"Winamax", false},
  };
  for (const auto& [title, accepted] : cases) EXPECT_EQ(rooms::some_room_accepts_title(title), accepted) << title;
}

TEST(CollectTables, ListsTablesFrontToBackWithTheirFrames) {
  Scene scene;
  const auto back = scene.table("Winamax Lyon 1", {1, 2, 800, 600});
  scene.other("Winamax Lyon 1", {0, 0, 10, 10});  // a table's title in another program
  const auto owner = scene.table("Winamax Nice 2", {3, 4, 640, 480});
  const auto dialog = scene.table("Winamax Nice 2 - options", {5, 6, 300, 200});
  scene.screen.edit(dialog, [&](desktop::MemoryWindow& w) { w.owner = owner; });
  const auto hidden = scene.table("Winamax Lyon 3", {0, 0, 800, 600});
  scene.screen.edit(hidden, [](desktop::MemoryWindow& w) { w.visible = false; });
  const auto minimised = scene.table("Altair - NL 2", {0, 0, 800, 600}, Scene::pokerstars);
  scene.screen.edit(minimised, [](desktop::MemoryWindow& w) { w.minimised = true; });

  const std::vector<TableWindow> expected{
      {"Altair - NL 2", "PokerStars", minimised, desktop::minimised_frame, {0, 0, 800, 600}},
      {"Winamax Nice 2", "Winamax", owner, {3, 4, 640, 480}, {3, 4, 640, 480}},
      {"Winamax Lyon 1", "Winamax", back, {1, 2, 800, 600}, {1, 2, 800, 600}},
  };
  EXPECT_EQ(collect_tables(scene.screen), expected);
}

TEST(CollectTables, ATableThatClosesBetweenTheTwoReadsIsLeftOut) {
  Scene scene;
  const auto stays = scene.table("Winamax Lyon 1", {1, 2, 800, 600});
  const auto goes = scene.table("Winamax Lyon 2", {1, 2, 800, 600});
  scene.screen.vanish_after(goes, 1);  // listed with its title, gone for its frame
  const auto tables = collect_tables(scene.screen);
  ASSERT_EQ(tables.size(), 1U);
  EXPECT_EQ(tables[0].hwnd, stays);
}

}  // namespace
}  // namespace selvanite::tiles
