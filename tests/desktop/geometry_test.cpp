#include "desktop/geometry.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace desktop {
namespace {

TEST(Rect, ContainsIncludesLeftAndTopEdgesOnly) {
  const Rect r{10, 20, 30, 40};
  const struct {
    Point p;
    bool inside;
  } cases[] = {
      {{10, 20}, true}, {{39, 59}, true},  {{40, 20}, false}, {{10, 60}, false},
      {{9, 30}, false}, {{20, 19}, false}, {{25, 35}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
  }
  EXPECT_FALSE((Rect{0, 0, 0, 10}.contains({0, 0})));
  // Edges far out must not overflow.
  EXPECT_TRUE((Rect{INT32_MAX - 5, 0, 10, 10}.contains({INT32_MAX - 1, 5})));
}

TEST(Rect, JsonIsAnArrayOfFourNumbers) {
  EXPECT_EQ(nlohmann::json(Rect{-1920, 0, 1920, 1080}).dump(), "[-1920,0,1920,1080]");
}

TEST(Frame, AroundAndInsideAreInverse) {
  const Insets d{1, 2, 20, 3};
  const struct {
    Rect client;
    Rect frame;
  } cases[] = {
      {{100, 100, 640, 480}, {99, 80, 643, 503}},
      {{0, 0, 0, 0}, {-1, -20, 3, 23}},
      {{-1920, 10, 800, 600}, {-1921, -10, 803, 623}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame_around(c.client, d), c.frame);
    EXPECT_EQ(client_inside(c.frame, d), c.client);
  }
  // A frame smaller than its decorations leaves an empty client, never a negative one.
  EXPECT_EQ(client_inside(Rect{0, 0, 2, 10}, d), (Rect{1, 20, 0, 0}));
}

TEST(Strut, FromPartialLegacyOrNothing) {
  const Rect screen{0, 0, 3840, 1080};
  const std::vector<long> partial{0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 1920, 3839};
  EXPECT_EQ(strut_from(partial, screen), (Strut{0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 1920, 3839}));
  const std::vector<long> legacy{40, 0, 25, 0};
  EXPECT_EQ(strut_from(legacy, screen), (Strut{40, 0, 25, 0, 0, 1079, 0, 1079, 0, 3839, 0, 3839}));
  for (const std::size_t count : {0u, 3u, 5u, 11u, 13u}) {
    EXPECT_FALSE(strut_from(std::vector<long>(count, 1), screen).has_value()) << count;
  }
}

// Two monitors side by side on a 3840 x 1080 screen, and a shorter third one below the right.
struct WorkAreaCase {
  const char* name;
  Rect monitor;
  std::vector<Strut> struts;
  Rect work;
};

class WorkArea : public ::testing::TestWithParam<WorkAreaCase> {};

TEST_P(WorkArea, CutsTheBarsThatReachIntoTheMonitor) {
  const WorkAreaCase& c = GetParam();
  const Rect screen{0, 0, 3840, 1800};
  EXPECT_EQ(work_area(c.monitor, c.struts, screen), c.work);
}

const Rect left{0, 0, 1920, 1080};
const Rect right{1920, 0, 1920, 1080};
const Rect below{1920, 1080, 1280, 720};

Strut bottom_bar(std::int32_t thickness, std::int32_t start_x, std::int32_t end_x) {
  Strut s;
  s.bottom = thickness;
  s.bottom_start_x = start_x;
  s.bottom_end_x = end_x;
  return s;
}

Strut top_bar(std::int32_t thickness, std::int32_t start_x, std::int32_t end_x) {
  Strut s;
  s.top = thickness;
  s.top_start_x = start_x;
  s.top_end_x = end_x;
  return s;
}

Strut left_bar(std::int32_t thickness, std::int32_t start_y, std::int32_t end_y) {
  Strut s;
  s.left = thickness;
  s.left_start_y = start_y;
  s.left_end_y = end_y;
  return s;
}

Strut right_bar(std::int32_t thickness, std::int32_t start_y, std::int32_t end_y) {
  Strut s;
  s.right = thickness;
  s.right_start_y = start_y;
  s.right_end_y = end_y;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkArea,
    ::testing::Values(
        WorkAreaCase{"no_bars", left, {}, left},
        WorkAreaCase{"top_bar_on_left_only", left, {top_bar(30, 0, 1919)}, {0, 30, 1920, 1050}},
        WorkAreaCase{"top_bar_of_left_leaves_right", right, {top_bar(30, 0, 1919)}, right},
        WorkAreaCase{"top_bar_across_both", right, {top_bar(30, 0, 3839)}, {1920, 30, 1920, 1050}},
        WorkAreaCase{"left_bar", left, {left_bar(48, 0, 1079)}, {48, 0, 1872, 1080}},
        WorkAreaCase{"left_bar_misses_right_monitor", right, {left_bar(48, 0, 1079)}, right},
        WorkAreaCase{"right_bar_on_right_monitor", right, {right_bar(60, 0, 1079)}, {1920, 0, 1860, 1080}},
        // A bar at the bottom of the upper-left monitor is measured from the screen's bottom edge.
        WorkAreaCase{"bottom_bar_above_screen_edge", left, {bottom_bar(720 + 40, 0, 1919)}, {0, 0, 1920, 1040}},
        WorkAreaCase{"bottom_bar_of_lower_monitor", below, {bottom_bar(40, 1920, 3199)}, {1920, 1080, 1280, 680}},
        WorkAreaCase{"bottom_bar_of_lower_misses_upper", right, {bottom_bar(40, 1920, 3199)}, right},
        WorkAreaCase{"two_bars_add_up", left, {top_bar(30, 0, 1919), left_bar(48, 0, 1079)}, {48, 30, 1872, 1050}},
        WorkAreaCase{"a_bar_that_leaves_nothing_is_ignored", left, {left_bar(5000, 0, 1079)}, left},
        WorkAreaCase{"reversed_span_covers_nothing", left, {top_bar(30, 100, 50)}, left}),
    [](const ::testing::TestParamInfo<WorkAreaCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace desktop
