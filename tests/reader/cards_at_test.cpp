#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "reader/layout.h"

namespace selvanite::reader {
namespace {

struct PointsCase {
  const char* room;
  std::uint64_t seats;
  float width;
  float height;
  std::vector<Point> points;  // a prefix of the expected points, or all of them
  std::size_t count;
};

// Equality of the bits: the points must come out of the 32-bit arithmetic exactly.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

class CardsAt : public testing::TestWithParam<PointsCase> {};

TEST_P(CardsAt, GivesThePointsBitExact) {
  const auto& c = GetParam();
  const auto points = for_room(c.room)->cards_at(c.seats, c.width, c.height);
  ASSERT_EQ(points.size(), c.count);
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    EXPECT_TRUE(same_bits(points[i][0], c.points[i][0])) << "seat " << i << " x " << points[i][0];
    EXPECT_TRUE(same_bits(points[i][1], c.points[i][1]))
        << "seat " << i << " y " << points[i][1] << " expected " << c.points[i][1];
  }
}

const std::vector<Point> winamax_six_at_anchor{{0.501F, 0.71000004F}, {0.162F, 0.63899994F}, {0.162F, 0.23000002F},
                                               {0.501F, 0.16199994F}, {0.841F, 0.232F},      {0.841F, 0.64100003F}};

INSTANTIATE_TEST_SUITE_P(
    Tables, CardsAt,
    testing::Values(
        PointsCase{"Winamax", 6, 853, 684, winamax_six_at_anchor, 6},
        PointsCase{"Winamax", 6, 1706, 1368, winamax_six_at_anchor, 6},
        PointsCase{"Winamax", 6, 1000, 684, {{0.501F, 0.66002345F}, {0.162F, 0.5767878F}}, 6},
        PointsCase{"Winamax", 6, 853, 800, {{0.501F, 0.75205F}, {0.162F, 0.691345F}}, 6},
        PointsCase{"Winamax", 3, 853, 684, {{0.501F, 0.71099997F}, {0.162F, 0.232F}, {0.841F, 0.23300004F}}, 3},
        PointsCase{
            "Winamax",
            5,
            853,
            684,
            {{0.501F, 0.71000004F}, {0.135F, 0.561F}, {0.276F, 0.16199994F}, {0.727F, 0.16199994F}, {0.866F, 0.561F}},
            5},
        PointsCase{"iPoker",
                   6,
                   640,
                   454,
                   {{0.5F, 0.72099996F},
                    {0.208F, 0.648F},
                    {0.128F, 0.23399997F},
                    {0.5F, 0.11799997F},
                    {0.873F, 0.23399997F},
                    {0.792F, 0.648F}},
                   6},
        // Without an anchor the window's size is not looked at.
        PointsCase{"iPoker", 6, 0, 0, {{0.5F, 0.72099996F}, {0.208F, 0.648F}}, 6},
        // With an anchor and a width of 0, f is 0 and every y is 1.
        PointsCase{"Winamax", 6, 0, 684, {{0.501F, 1.0F}, {0.162F, 1.0F}, {0.162F, 1.0F}}, 6},
        PointsCase{"Winamax", 2, 853, 684, {}, 0}, PointsCase{"Winamax", 4, 853, 684, {}, 0},
        PointsCase{"Winamax", 9, 853, 684, {}, 0}, PointsCase{"Winamax", 0, 853, 684, {}, 0},
        PointsCase{"iPoker", 3, 640, 454, {}, 0}, PointsCase{"iPoker", 5, 640, 454, {}, 0}));

TEST(CardsAtEdge, ZeroHeightWithAnAnchorGivesNonFiniteYs) {
  const auto points = for_room("Winamax")->cards_at(6, 853, 0);
  ASSERT_EQ(points.size(), 6U);
  for (const auto& p : points) EXPECT_FALSE(std::isfinite(p[1]));
}

TEST(CardsAtEdge, ALayoutWithoutTablesGivesNothing) { EXPECT_TRUE(Layout{}.cards_at(6, 853, 684).empty()); }

}  // namespace
}  // namespace selvanite::reader
