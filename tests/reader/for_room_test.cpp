#include <gtest/gtest.h>

#include "reader/layout.h"

namespace selvanite::reader {
namespace {

struct RoomCase {
  const char* room;
  std::optional<Paint> layout;  // the paint of the expected layout; none: no layout
};

class ForRoom : public testing::TestWithParam<RoomCase> {};

TEST_P(ForRoom, NamesTheLayout) {
  const auto layout = for_room(GetParam().room);
  ASSERT_EQ(layout.has_value(), GetParam().layout.has_value());
  if (layout) {
    EXPECT_EQ(layout->paint, *GetParam().layout);
  }
}

INSTANTIATE_TEST_SUITE_P(Rooms, ForRoom,
                         testing::Values(RoomCase{"Winamax", Paint::winamax}, RoomCase{"WINAMAX", Paint::winamax},
                                         RoomCase{"winamax.fr", Paint::winamax}, RoomCase{"iPoker", Paint::ipoker},
                                         RoomCase{"IPOKER", Paint::ipoker}, RoomCase{"ipoker.it", Paint::ipoker},
                                         RoomCase{"iPoker Winamax", Paint::winamax}, RoomCase{"PMU", std::nullopt},
                                         RoomCase{"PokerStars", std::nullopt}, RoomCase{"ACR", std::nullopt},
                                         RoomCase{"", std::nullopt}));

TEST(ForRoom, WinamaxDocument) {
  const Layout l = *for_room("Winamax");
  ASSERT_TRUE(l.anchor);
  EXPECT_EQ(*l.anchor, (Pair{853.0F, 684.0F}));
  EXPECT_EQ(l.paint, Paint::winamax);
  EXPECT_FALSE(l.hero_bet);
  EXPECT_FALSE(l.comma);
  EXPECT_FALSE(l.dims);
  EXPECT_TRUE(l.web_box);
  EXPECT_EQ(l.pot_word, "ot: ");
  EXPECT_EQ(l.line, (Pair{0.22F, 0.034F}));
  EXPECT_EQ(l.action_dy, 0.03F);
  EXPECT_EQ(l.pot, (std::vector<Box>{{0.53F, 0.57F, 0.26F, 0.034F}, {0.53F, 0.578F, 0.26F, 0.034F}}));
  EXPECT_EQ(l.cards.dy, -0.09F);
  ASSERT_TRUE(l.cards.outline);
  EXPECT_EQ(*l.cards.outline, (Outline{{0.026F, 0.30F, 0.93F},
                                       0.23F,
                                       {0.40F, 0.80F},
                                       {0.47F, 0.78F},
                                       {0.0125F, 0.0055F},
                                       70.0F,
                                       {0.0062F, 0.028F, 0.0078F, 0.0374F},
                                       0.08F}));
  EXPECT_EQ(l.board, (Board{{0.335F, 0.415F, 0.495F, 0.58F, 0.66F}, 0.425F, {0.06F, 0.05F}, 0.04F}));
  EXPECT_EQ(l.turn_lit, 1U);
  EXPECT_EQ(l.ticks.size(), 2U);
  EXPECT_EQ(l.tables.size(), 3U);
  EXPECT_EQ(l.tables.at("5").at(2), (Seat{0.276F, 0.252F, 0.356F, 0.360F}));
  EXPECT_EQ(l.tables.at("6").size(), 6U);
  EXPECT_EQ(l.buttons.size(), 2U);
  EXPECT_FALSE(l.buttons.contains("6"));
  EXPECT_EQ(l.buttons.at("3").at(2), (Pair{0.799F, 0.420F}));
  ASSERT_TRUE(l.keys);
  EXPECT_EQ(l.keys->sizes.size(), 8U);
  EXPECT_EQ(l.keys->fold, (Pair{0.345F, 0.9586F}));
  EXPECT_EQ(l.keys->sizes_y, 0.8726F);
}

TEST(ForRoom, IpokerDocument) {
  const Layout l = *for_room("iPoker");
  EXPECT_FALSE(l.anchor);
  EXPECT_EQ(l.paint, Paint::ipoker);
  EXPECT_TRUE(l.hero_bet);
  EXPECT_TRUE(l.comma);
  EXPECT_TRUE(l.dims);
  EXPECT_FALSE(l.web_box);
  EXPECT_TRUE(l.ticks.empty());
  EXPECT_TRUE(l.pot_word.empty());
  EXPECT_FALSE(l.cards.outline);
  EXPECT_EQ(l.cards.dy, -0.11F);
  EXPECT_EQ(l.turn_lit, 2U);
  EXPECT_EQ(l.turn.size(), 3U);
  EXPECT_EQ(l.tables.size(), 1U);
  EXPECT_EQ(l.tables.at("6").at(0), (Seat{0.500F, 0.831F, 0.530F, 0.649F}));
  EXPECT_EQ(l.buttons.size(), 1U);
  EXPECT_EQ(l.buttons.at("6").size(), 6U);
  ASSERT_TRUE(l.keys);
  EXPECT_EQ(l.keys->sizes, (std::vector<float>{0.6861F, 0.7733F, 0.8598F, 0.9467F}));
  EXPECT_EQ(l.keys->lit_x, (Pair{0.765F, 0.78F}));
}

TEST(ForRoom, EachCallGivesAnEqualIndependentRecord) {
  auto first = *for_room("winamax");
  const auto second = *for_room("winamax");
  EXPECT_EQ(first, second);
  first.tables.clear();
  EXPECT_EQ(second.tables.size(), 3U);
  EXPECT_EQ(*for_room("winamax"), second);
}

}  // namespace
}  // namespace selvanite::reader
