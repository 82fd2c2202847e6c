// Moves and resizes of table windows on a real X server (Xvfb + openbox): the start and end that
// the desktop reports for a drag made with XTest, and the snap that follows a drop.
#include <gtest/gtest.h>

#include <thread>

#include "table_moves_fixture.h"
#include "tiles/cells.h"
#include "tiles/shared_values.h"
#include "tiles/window_moves.h"

namespace selvanite::tiles {
namespace {

using desktop::DesktopEvent;
using desktop::EventKind;
using desktop::WindowId;
using std::chrono::milliseconds;
using testing::MoveHookX11;
using testing::SnapX11;

TEST_F(MoveHookX11, ADragByTheTitleBarIsOneStartWithTheFrameBeforeAndOneEnd) {
  const Rect before{100, 100, 640, 480};
  const WindowId table = open("a", "Winamax Lyon 1", before);
  listen();

  hand->drag(title_bar(before), {title_bar(before).x + 600, title_bar(before).y + 300});
  const auto events = listener->until_end();
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0].kind, EventKind::move_size_start);
  EXPECT_EQ(events[0].window, table);
  EXPECT_EQ(events[0].frame, before);
  EXPECT_EQ(events[1].kind, EventKind::move_size_end);
  EXPECT_EQ(events[1].window, table);
  EXPECT_EQ(hand->frame_of(table), (Rect{700, 400, 640, 480}));
}

TEST_F(MoveHookX11, AResizeByTheCornerIsAMoveToo) {
  const Rect before{200, 150, 640, 480};
  const WindowId table = open("b", "Winamax Lyon 2", before);
  listen();
  const desktop::Point corner{before.x + before.width - 2, before.y + before.height - 2};
  hand->drag(corner, {corner.x + 120, corner.y + 60});
  const auto events = listener->until_end();
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0].kind, EventKind::move_size_start);
  EXPECT_EQ(events[0].frame, before);
  EXPECT_EQ(events[1].kind, EventKind::move_size_end);
  EXPECT_EQ(events[1].window, table);
  const auto after = hand->frame_of(table);
  ASSERT_TRUE(after);
  EXPECT_GT(after->width, before.width);
}

TEST_F(MoveHookX11, ClicksOtherButtonsAndWindowsThatMoveThemselvesAreNoMove) {
  const Rect before{300, 200, 640, 480};
  const WindowId table = open("c", "Winamax Lyon 3", before);
  listen();

  // A click on the title bar, without moving.
  hand->move_pointer(title_bar(before));
  hand->button(1, true);
  hand->button(1, false);
  // The middle button dragged over the window.
  hand->drag({before.x + 300, before.y + 200}, {before.x + 500, before.y + 300}, 2);
  // Button 1 held on the empty desktop while the client moves its own window.
  hand->move_pointer({1900, 1070});
  hand->button(1, true);
  client->send("move c 50 60 600 400");
  ASSERT_TRUE(eventually([&] { return hand->frame_of(table) != before; }, milliseconds(5000)));
  hand->button(1, false);

  EXPECT_TRUE(listener->until_end(milliseconds(500)).empty());
}

TEST_F(MoveHookX11, UnderAHeldButtonOnlyThePressedWindowMovesAndNeverAtTheProgramsRequest) {
  const Rect a_at{100, 100, 640, 480};
  const Rect b_at{1000, 500, 640, 480};
  const WindowId a = open("a", "Winamax Lyon 1", a_at);
  const WindowId b = open("b", "Winamax Lyon 2", b_at);
  listen();
  // A long press inside the table (on a slider, say) is no move of the window manager's.
  const desktop::Point held = middle(a_at);
  {
    SCOPED_TRACE("another window comes under the pointer: moved by the program, then by its client");
    hand->move_pointer(held);
    hand->button(1, true);
    const Rect under{held.x - 100, held.y - 100, 640, 480};
    ASSERT_TRUE(place_window(*screen, b, under));
    ASSERT_TRUE(eventually([&] { return hand->frame_of(b) == under; }, milliseconds(5000)));
    client->send("move b 300 250 600 400");
    ASSERT_TRUE(eventually([&] { return hand->frame_of(b) != under; }, milliseconds(5000)));
    ASSERT_TRUE(hand->frame_of(b)->contains(held));
    hand->button(1, false);
    EXPECT_TRUE(listener->until_end(milliseconds(500)).empty());
  }
  ASSERT_TRUE(place_window(*screen, b, b_at));
  ASSERT_TRUE(eventually([&] { return hand->frame_of(b) == b_at; }, milliseconds(5000)));
  {
    SCOPED_TRACE("the program moves the window pressed on, which stays under the pointer");
    hand->button(1, true);
    const Rect shifted{a_at.x + 60, a_at.y + 40, 640, 480};
    ASSERT_TRUE(place_window(*screen, a, shifted));
    ASSERT_TRUE(eventually([&] { return hand->frame_of(a) == shifted; }, milliseconds(5000)));
    hand->button(1, false);
    EXPECT_TRUE(listener->until_end(milliseconds(500)).empty());
  }
  {
    SCOPED_TRACE("a drag of it afterwards is the player's");
    const Rect from = *hand->frame_of(a);
    hand->drag(title_bar(from), {title_bar(from).x + 200, title_bar(from).y + 100});
    const auto events = listener->until_end();
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0].window, a);
    EXPECT_EQ(events[0].frame, from);
  }
}

TEST_F(SnapX11, ATableDroppedOnAnotherSwapsWithIt) {
  const WindowId dragged = open("d", "Winamax Lyon 4", fit_in_cell(640, 480, cells[0]));
  const WindowId occupant = open("e", "Winamax Lyon 5", fit_in_cell(640, 480, cells[3]));
  const Rect from = *hand->frame_of(dragged);
  const Rect occupied = *hand->frame_of(occupant);
  listen(app);

  hand->drag(title_bar(from), {1500, 700});
  ASSERT_EQ(listener->until_end().size(), 2U);
  EXPECT_TRUE(eventually(
      [&] {
        return hand->frame_of(dragged) == fit_in_cell(from.width, from.height, cells[3]) &&
               hand->frame_of(occupant) == fit_in_cell(occupied.width, occupied.height, cells[0]);
      },
      milliseconds(3000)))
      << "dragged at " << hand->frame_of(dragged)->x << "," << hand->frame_of(dragged)->y;
  EXPECT_EQ(*lock_move_start(), std::nullopt);
}

TEST_F(SnapX11, WithShiftHeldTheTableStaysWhereItWasDropped) {
  const WindowId dragged = open("f", "Winamax Lyon 6", fit_in_cell(640, 480, cells[0]));
  const Rect from = *hand->frame_of(dragged);
  listen(app);

  const desktop::Point grip = title_bar(from);
  hand->move_pointer(grip);
  hand->button(1, true);
  for (int i = 1; i <= 10; ++i) {
    std::this_thread::sleep_for(milliseconds(15));  // paced like a hand
    hand->move_pointer({grip.x + 100 * i, grip.y + 40 * i});
  }
  std::this_thread::sleep_for(milliseconds(15));
  hand->key("Shift_L", true);
  hand->button(1, false);
  // The drop reads Shift as it is when the drop is handled, a moment after the release.
  ASSERT_EQ(listener->until_end().size(), 2U);
  std::this_thread::sleep_for(milliseconds(300));
  hand->key("Shift_L", false);
  const Rect dropped{from.x + 1000, from.y + 400, from.width, from.height};
  EXPECT_EQ(hand->frame_of(dragged), dropped);
}

}  // namespace
}  // namespace selvanite::tiles
