#include "tiles/window_moves.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "desktop/memory.h"

namespace selvanite::tiles {
namespace {

using desktop::MemoryDesktop;
using desktop::MemoryRequest;
using desktop::MemoryWindow;
using std::chrono::milliseconds;

MemoryWindow table(bool minimised = false, bool maximised = false) {
  MemoryWindow window;
  window.title = "Winamax Table 1";
  window.executable = "Winamax.exe";
  window.frame = {0, 0, 800, 600};
  window.minimised = minimised;
  window.maximised = maximised;
  return window;
}

struct PlaceCase {
  const char* name;
  bool minimised;
  bool maximised;
  bool refuses;
};

class PlaceWindow : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceWindow, RestoresThenMovesWithoutActivation) {
  const auto& c = GetParam();
  MemoryDesktop screen;
  auto window = table(c.minimised, c.maximised);
  window.refuses_move = c.refuses;
  const auto target = screen.open(window);
  const auto front = screen.open(table());
  screen.set_foreground(front);
  const auto stacking = screen.stacking();

  const Rect cell{960, 0, 960, 540};
  EXPECT_EQ(place_window(screen, target, cell), !c.refuses);

  const auto after = *screen.peek(target);
  EXPECT_EQ(after.minimised, c.minimised && c.refuses);
  EXPECT_EQ(after.maximised, c.maximised && c.refuses);
  EXPECT_EQ(after.frame, (c.refuses ? Rect{0, 0, 800, 600} : cell));
  EXPECT_EQ(screen.foreground(), front);
  EXPECT_EQ(screen.stacking(), stacking);
  const auto requests = screen.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].kind, MemoryRequest::Kind::move_resize);
}

INSTANTIATE_TEST_SUITE_P(States, PlaceWindow,
                         testing::Values(PlaceCase{"normal", false, false, false},
                                         PlaceCase{"minimised", true, false, false},
                                         PlaceCase{"maximised", false, true, false},
                                         PlaceCase{"refused", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceWindow, AGoneWindowIsNotMoved) {
  MemoryDesktop screen;
  const auto gone = screen.open(table());
  screen.close(gone);
  EXPECT_FALSE(place_window(screen, gone, {0, 0, 10, 10}));
}

class Activation : public testing::Test {
 protected:
  void SetUp() override { *lock_last_own_activation() = std::nullopt; }
  MemoryDesktop screen;
  const Instant now = Clock::now();
};

TEST_F(Activation, RaiseTableRestoresStampsAndActivates) {
  const auto target = screen.open(table(true));
  screen.open(table());
  EXPECT_TRUE(raise_table(screen, target, now));
  EXPECT_EQ(*lock_last_own_activation(), now);
  EXPECT_EQ(screen.foreground(), target);
  EXPECT_EQ(screen.stacking().front(), target);
  EXPECT_FALSE(screen.peek(target)->minimised);
}

TEST_F(Activation, RaiseTableStampsEvenWhenInFrontOrRefused) {
  const auto target = screen.open(table());
  screen.set_foreground(target);
  EXPECT_TRUE(raise_table(screen, target, now));
  EXPECT_EQ(*lock_last_own_activation(), now);

  auto stubborn = table();
  stubborn.refuses_focus = true;
  const auto refusing = screen.open(stubborn);
  EXPECT_FALSE(raise_table(screen, refusing, now + milliseconds(5)));
  EXPECT_EQ(*lock_last_own_activation(), now + milliseconds(5));
}

TEST_F(Activation, FocusTableOnTheTableInFrontDoesNothing) {
  const auto target = screen.open(table());
  screen.set_foreground(target);
  testing::internal::CaptureStderr();
  focus_table(screen, target, now);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(*lock_last_own_activation(), std::nullopt);
  EXPECT_TRUE(screen.requests().empty());
}

struct FocusCase {
  const char* name;
  bool refuses;
  bool window_in_front;
  const char* log;  // the line written, with the table's id in place of {table}
};

class FocusTable : public testing::TestWithParam<FocusCase> {};

TEST_P(FocusTable, StampsFocusesAndLogsARefusal) {
  const auto& c = GetParam();
  MemoryDesktop screen;
  *lock_last_own_activation() = std::nullopt;
  auto window = table();
  window.refuses_focus = c.refuses;
  const auto target = screen.open(window);
  const auto other = screen.open(table());
  screen.set_foreground(c.window_in_front ? other : desktop::no_window);
  const Instant now = Clock::now();

  testing::internal::CaptureStderr();
  focus_table(screen, target, now);
  std::string expected = c.log;
  if (const auto at = expected.find("{table}"); at != std::string::npos)
    expected.replace(at, 7, selvanite::hex(target));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
  EXPECT_EQ(*lock_last_own_activation(), now);
  EXPECT_EQ(screen.foreground(), c.refuses ? (c.window_in_front ? other : desktop::no_window) : target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FocusTable,
    testing::Values(
        FocusCase{"accepted", false, true, ""},
        FocusCase{"refused_behind_a_window", true, true,
                  "[selvanite] hover: table {table} refused the keyboard (joined the window in front: true)\n"},
        FocusCase{"refused_with_nothing_in_front", true, false,
                  "[selvanite] hover: table {table} refused the keyboard (joined the window in front: false)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace selvanite::tiles
