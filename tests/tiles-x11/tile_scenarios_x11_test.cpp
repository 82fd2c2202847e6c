// What the program itself does with tables on a real X server (Xvfb + openbox), the player's hand
// played with XTest: the tiles loop's moves while a button is held, and how they meet the snap.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "support/x_session.h"
#include "table_moves_fixture.h"
#include "tiles/cells.h"
#include "tiles/place_tables.h"
#include "tiles/shared_values.h"
#include "tiles/tiles_loop.h"
#include "tiles/tiles_state.h"
#include "tiles/window_moves.h"

namespace selvanite::tiles {
namespace {

using desktop::WindowId;
using std::chrono::milliseconds;
using namespace std::chrono_literals;
using testing::SnapX11;

// What the tiles loop does while the player holds button 1 down in the middle of a window (a long
// press on a slider, say): it moves a table under the pointer, or moves the window pressed on.
enum class LoopMove {
  new_table,             // places a table that has just opened
  put_back,              // puts a table it placed back where it put it
  stack_split,           // sends a table out of a crowded cell
  put_back_pressed_one,  // puts back the very table held down
};

struct HeldCase {
  const char* name;
  LoopMove move;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldButtonX11 : public SnapX11, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldButtonX11, WhatTheLoopMovesIsNoDragOfThePlayers) {
  const LoopMove move = GetParam().move;
  // Cells 0 to 3 hold P (pressed on), C, D and E; B stands behind E in cell 3. When P itself is
  // put back, Z behind it in cell 0 is the table a false snap of P would throw out.
  const WindowId b = open_in("b", "Winamax Lyon 5", 3);
  const WindowId z = move == LoopMove::put_back_pressed_one ? open_in("z", "Winamax Lyon 6", 0) : desktop::no_window;
  // The stack split sends a table only into a cell without a played one (every table is played
  // with the HUD off): there the player holds the button on a window that is no table.
  const bool on_a_table = move != LoopMove::stack_split;
  const WindowId p = open_in("p", on_a_table ? "Winamax Lyon 1" : "Notes", 0);
  const WindowId c = open_in("c", "Winamax Lyon 2", 1);
  const WindowId d = open_in("d", "Winamax Lyon 3", 2);
  const WindowId e = open_in("e", "Winamax Lyon 4", 3);

  const Instant now = Clock::now();
  {
    auto state = lock_tiles(app);
    state->grid.auto_place = true;
    for (const WindowId t : {p, c, d, e, b}) {
      state->seen[t] = now - 10s;
      state->placed.insert(t);
    }
    if (z != desktop::no_window) state->placed.insert(z);
    if (move == LoopMove::new_table) state->placed.erase(b);
    if (move == LoopMove::put_back) state->kept[b] = {now, fitted(b, 0), 0};
    if (move == LoopMove::put_back_pressed_one) state->kept[p] = {now, *hand->frame_of(p), 0};
  }
  WindowId moved = b;
  Rect target = fitted(b, 0);
  desktop::Point held = middle(*hand->frame_of(p));
  if (move == LoopMove::put_back_pressed_one) {
    // Its client moved it into cell 1, where the pointer still finds it once it is put back.
    moved = p;
    target = *hand->frame_of(p);
    client->send("move p 700 0 640 480");
    ASSERT_TRUE(eventually([&] { return hand->frame_of(p)->x >= 690; }, 5s));
    held = {target.x + target.width - 40, target.y + target.height / 2};
  }
  const Rect p_before = *hand->frame_of(p);
  const auto z_before = z != desktop::no_window ? hand->frame_of(z) : std::nullopt;
  listen(app);

  hand->move_pointer(held);
  hand->button(1, true);
  tiles_tick(app, *screen, now);
  ASSERT_TRUE(eventually([&] { return hand->frame_of(moved) == target; }, 5s)) << "the loop's move";
  ASSERT_TRUE(hand->frame_of(moved)->contains(held)) << "under the pointer";
  std::this_thread::sleep_for(100ms);  // held a little longer
  hand->button(1, false);

  EXPECT_TRUE(listener->until_end(500ms).empty()) << "no drag";
  EXPECT_EQ(*lock_move_start(), std::nullopt);
  EXPECT_EQ(hand->frame_of(moved), target);
  if (moved != p) {
    EXPECT_EQ(hand->frame_of(p), p_before) << "the table held down is not thrown";
  }
  if (z != desktop::no_window) {
    EXPECT_EQ(hand->frame_of(z), z_before) << "nor the table behind it";
  }
  if (move == LoopMove::put_back || move == LoopMove::put_back_pressed_one) {
    EXPECT_TRUE(lock_tiles(app)->kept.contains(moved)) << "still kept: nobody dropped it";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldButtonX11,
                         ::testing::Values(HeldCase{"a_new_table_placed_under_the_pointer", LoopMove::new_table},
                                           HeldCase{"a_table_put_back_under_the_pointer", LoopMove::put_back},
                                           HeldCase{"a_table_split_off_a_stack_under_the_pointer",
                                                    LoopMove::stack_split},
                                           HeldCase{"the_table_held_down_put_back", LoopMove::put_back_pressed_one}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SnapX11, ATableTheLoopPlacedAndThatADropSwapsOutStaysInItsNewCell) {
  const WindowId a = open_in("a", "Winamax Lyon 1", 0);
  const WindowId c = open_in("c", "Winamax Lyon 2", 1);
  const WindowId d = open_in("d", "Winamax Lyon 3", 2);
  const WindowId b = open("b", "Winamax Lyon 4", Rect{1200, 560, 640, 480});
  const Instant now = Clock::now();
  {
    auto state = lock_tiles(app);
    state->grid.auto_place = true;
    for (const WindowId t : {a, b, c, d}) state->seen[t] = now - 10s;
    state->placed = {a, c, d};
  }
  // The loop places B, the new table, into the empty cell 3 and keeps it there.
  tiles_tick(app, *screen, now);
  ASSERT_TRUE(eventually([&] { return hand->frame_of(b) == fitted(b, 3); }, 5s));
  ASSERT_TRUE(lock_tiles(app)->kept.contains(b));

  // A moment later the player drops A onto B, which goes to A's cell.
  listen(app);
  hand->drag(title_bar(*hand->frame_of(a)), middle(cells[3]));
  ASSERT_EQ(listener->until_end().size(), 2U);
  const Rect swapped = fitted(b, 0);
  ASSERT_TRUE(eventually([&] { return hand->frame_of(a) == fitted(a, 3) && hand->frame_of(b) == swapped; }, 5s));

  // The loop's next ticks neither put B back onto A nor split off the stack that would make.
  for (const auto after : {430ms, 1430ms}) {
    tiles_tick(app, *screen, now + after);
    EXPECT_FALSE(eventually([&] { return hand->frame_of(b) != swapped || hand->frame_of(a) != fitted(a, 3); }, 400ms))
        << after.count() << " ms after B was placed, B is at " << hand->frame_of(b)->x << "," << hand->frame_of(b)->y;
  }
}

TEST_F(SnapX11, PlacingAMinimisedTableRestoresItInItsOwnShape) {
  (void)open_in("a", "Winamax Lyon 1", 0);
  const WindowId minimised = open("m", "Winamax Lyon 2", Rect{1000, 100, 640, 480});
  client->send("minimise m");
  ASSERT_TRUE(eventually([&] { return screen->window(minimised)->minimised; }, 5s));

  EXPECT_EQ(place_tables(app, *screen), std::vector<std::string>{});
  // Cell 1 is the emptiest; the table fills its height as a 640 x 480 table does.
  EXPECT_TRUE(eventually([&] { return hand->frame_of(minimised) == fit_in_cell(640, 480, cells[1]); }, 5s))
      << "at " << hand->frame_of(minimised)->width << "x" << hand->frame_of(minimised)->height;
  EXPECT_FALSE(screen->window(minimised)->minimised);
}

TEST_F(SnapX11, PlaceTablesAnswersWhereTheTablesWent) {
  std::map<std::string, WindowId> tables;
  for (int i = 0; i < 6; ++i) {
    const std::string title = "Winamax Lyon " + std::to_string(i + 1);
    tables[title] = open("t" + std::to_string(i), title, Rect{100 + 40 * i, 100 + 30 * i, 640, 480});
  }
  const std::string monitor = lock_tiles(app)->grid.cells.begin()->first;
  // Each round's grid moves every table.
  for (const std::uint32_t count : {6U, 4U, 9U, 6U}) {
    SCOPED_TRACE(std::to_string(count) + " cells");
    lock_tiles(app)->grid.cells = {{monitor, count}};
    const nlohmann::json answer = tables_place(app, *screen);
    ASSERT_EQ(answer["refused"], nlohmann::json::array());
    ASSERT_EQ(answer["tables"].size(), tables.size());
    std::map<WindowId, nlohmann::json> answered;
    for (const auto& table : answer["tables"]) answered[tables.at(table["title"])] = table["rect"];
    // Read at once, and again once everything has settled: the answer is where they are.
    for (const auto& [title, id] : tables) EXPECT_EQ(answered[id], nlohmann::json(*hand->frame_of(id))) << title;
    std::this_thread::sleep_for(300ms);
    for (const auto& [title, id] : tables) EXPECT_EQ(answered[id], nlohmann::json(*hand->frame_of(id))) << title;
  }
}

std::string text(Rect r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// Wine gives a borderless table equal minimum and maximum sizes, which the window manager keeps
// to; Windows sizes it all the same, and so does placing.
TEST_F(SnapX11, PlaceTablesFitsTablesThatKeepToOneSize) {
  struct Case {
    const char* name;
    bool two_monitors;
  };
  // Made at their size, as Wine makes its windows (openbox gives a window that then fixes its
  // size the size it was made with).
  std::vector<WindowId> tables;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "t" + std::to_string(i);
    const WindowId id = client->open(name, 798, 525, "Winamax Lyon " + std::to_string(i + 1));
    ASSERT_NE(id, 0U);
    client->send("fixed " + name);
    tables.push_back(id);
  }
  ASSERT_TRUE(client->sync());
  // Without a sizing border: openbox leaves out the handle of a window of one size once it has
  // moved it; its frame is then as the decorations say.
  Rect own;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    ASSERT_TRUE(eventually([&] { return screen->frame(tables[i]) == hand->frame_of(tables[i]); }, 10s));
    const Rect made = *hand->frame_of(tables[i]);
    const Rect frame{100 + 60 * static_cast<int>(i), 100 + 40 * static_cast<int>(i), made.width, made.height};
    ASSERT_TRUE(place_window(*screen, tables[i], frame));
    ASSERT_TRUE(eventually(
        [&] {
          const auto now = hand->frame_of(tables[i]);
          return now && now->x == frame.x && now->y == frame.y && screen->frame(tables[i]) == now;
        },
        10s))
        << text(*hand->frame_of(tables[i]));
    own = *hand->frame_of(tables[i]);
  }
  for (const Case& c : {Case{"one monitor", false}, Case{"two monitors", true}}) {
    SCOPED_TRACE(c.name);
    if (c.two_monitors) {
      ASSERT_TRUE(selv_test::XEnvironment::session().split_screen("LEFT", "RIGHT"));
      ASSERT_TRUE(eventually(
          [&] {
            const auto monitors = screen->monitors();
            return std::ranges::count_if(monitors,
                                         [](const auto& m) { return m.name == "LEFT" || m.name == "RIGHT"; }) == 2;
          },
          5s));
      lock_tiles(app)->grid.cells = {{"LEFT", 2}, {"RIGHT", 2}};
    }
    const std::vector<Rect> all = all_cells(*screen, lock_tiles(app)->grid);
    ASSERT_EQ(all.size(), 4U);
    const nlohmann::json answer = tables_place(app, *screen);
    EXPECT_EQ(answer["refused"], nlohmann::json::array());
    std::set<std::size_t> used;
    for (const WindowId table : tables) {
      auto frame = hand->frame_of(table);
      ASSERT_TRUE(frame);
      const auto cell = cell_of_rect(*frame, all);
      ASSERT_TRUE(cell) << text(*frame);
      used.insert(*cell);
      // Once the table has set its hints to its new size, and its decorations have followed.
      const Rect fitted = fit_in_cell(own.width, own.height, all[*cell]);
      EXPECT_TRUE(eventually(
          [&] {
            frame = hand->frame_of(table);
            return frame == fitted;
          },
          5s))
          << text(*frame) << " for " << text(fitted) << " in cell " << *cell;
    }
    EXPECT_EQ(used.size(), 4U) << "one table per cell";
  }
}

}  // namespace
}  // namespace selvanite::tiles
