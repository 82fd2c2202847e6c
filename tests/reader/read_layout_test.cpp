#include <gtest/gtest.h>

#include "reader/layout.h"

namespace selvanite::reader {
namespace {

struct Refusal {
  std::string document;
  std::string text;  // the whole error text, position included
};

class ReadLayoutRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(ReadLayoutRefuses, WithItsText) {
  const auto layout = read_layout(GetParam().document);
  ASSERT_FALSE(layout.has_value()) << GetParam().document;
  EXPECT_EQ(layout.error().text, GetParam().text) << GetParam().document;
}

std::string nested(int arrays) {
  return "{\"deep\":" + std::string(static_cast<std::size_t>(arrays), '[') +
         std::string(static_cast<std::size_t>(arrays), ']') + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ReadLayoutRefuses,
    testing::Values(
        Refusal{R"({"line":[1,2],"line":[1,2]})", "duplicate field `line` at line 1 column 20"},
        Refusal{R"({"anchor":null,"anchor":[1,2]})", "duplicate field `anchor` at line 1 column 23"},
        Refusal{"{\n  \"line\": [1, 2],\n  \"line\": [3, 4]\n}", "duplicate field `line` at line 3 column 8"},
        Refusal{R"({"cards":{"dy":1,"dy":2}})", "duplicate field `dy` at line 1 column 21"},
        Refusal{R"({"board":{"x":[],"y":1,"size":[1,2]}})", "missing field `share` at line 1 column 36"},
        Refusal{R"({"board":{"y":1,"size":[1,2],"share":1}})", "missing field `x` at line 1 column 39"},
        Refusal{R"({"cards":{"outline":{}}})", "missing field `x` at line 1 column 22"},
        Refusal{R"({"paint":"pokerstars"})",
                "unknown variant `pokerstars`, expected `winamax` or `ipoker` at line 1 column 21"},
        Refusal{R"({"paint":"Winamax"})",
                "unknown variant `Winamax`, expected `winamax` or `ipoker` at line 1 column 18"},
        Refusal{R"({"paint":{"ipoker":1}})", "invalid type: integer `1`, expected unit at line 1 column 20"},
        Refusal{R"({"paint":5})", "invalid type: integer `5`, expected enum Paint at line 1 column 10"},
        Refusal{R"({"tables":{"6":[[1,2,3]]}})",
                "invalid length 3, expected tuple struct Seat with 4 elements at line 1 column 23"},
        Refusal{R"({"tables":{"6":[{}]}})", "invalid type: map, expected tuple struct Seat at line 1 column 16"},
        Refusal{R"({"tables":{"6":[[1,2,3,4,5]]}})", "trailing characters at line 1 column 26"},
        Refusal{R"({"board":[[],1,[1,2]]})",
                "invalid length 3, expected struct Board with 4 elements at line 1 column 21"},
        Refusal{R"({"cards":{"outline":[[1,2,3],1,[1,2],[1,2],[1,2],1,[1,2,3,4]]}})",
                "invalid length 7, expected struct Outline with 8 elements at line 1 column 61"},
        Refusal{R"({"line":[1]})", "invalid length 1, expected an array of length 2 at line 1 column 11"},
        Refusal{R"({"hero_cards":[1,2,3]})", "invalid length 3, expected an array of length 4 at line 1 column 21"},
        Refusal{R"({"cards":{"outline":{"x":[1,2]}}})",
                "invalid length 2, expected an array of length 3 at line 1 column 30"},
        Refusal{R"({"line":[1,2,3]})", "trailing characters at line 1 column 14"},
        Refusal{R"({"keys":[[1,2],[1,2],[1,2],[],0,[1,2],7]})", "trailing characters at line 1 column 39"},
        Refusal{R"({} x)", "trailing characters at line 1 column 4"},
        Refusal{R"({}{})", "trailing characters at line 1 column 3"},
        Refusal{R"({"pot":[[1,2,3,4],]})", "trailing comma at line 1 column 19"},
        Refusal{R"({"dims":true,})", "trailing comma at line 1 column 14"},
        Refusal{R"({"line":[1,2,]})", "trailing comma at line 1 column 14"},
        Refusal{R"({"comma":1})", "invalid type: integer `1`, expected a boolean at line 1 column 10"},
        Refusal{R"({"line":"x"})", "invalid type: string \"x\", expected an array of length 2 at line 1 column 11"},
        Refusal{R"({"line":null})", "invalid type: null, expected an array of length 2 at line 1 column 12"},
        Refusal{R"({"board":null})", "invalid type: null, expected struct Board at line 1 column 13"},
        Refusal{R"({"cards":5})", "invalid type: integer `5`, expected struct Cards at line 1 column 10"},
        Refusal{R"({"keys":true})", "invalid type: boolean `true`, expected struct Keys at line 1 column 12"},
        Refusal{R"("x")", "invalid type: string \"x\", expected struct Layout at line 1 column 3"},
        Refusal{R"({"action_dy":"0.5"})", "invalid type: string \"0.5\", expected f32 at line 1 column 18"},
        Refusal{R"({"turn_lit":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 14"},
        Refusal{R"({"turn_lit":1.0})", "invalid type: floating point `1.0`, expected u64 at line 1 column 15"},
        Refusal{R"({"turn_lit":1e2})", "invalid type: floating point `100.0`, expected u64 at line 1 column 15"},
        Refusal{R"({"tables":[]})", "invalid type: sequence, expected a map at line 1 column 10"},
        Refusal{R"({"pot":{}})", "invalid type: map, expected a sequence at line 1 column 7"},
        Refusal{R"({"pot_word":1})", "invalid type: integer `1`, expected a string at line 1 column 13"},
        Refusal{R"({"deep":[1,]})", "trailing comma at line 1 column 12"},
        Refusal{R"({"deep":tru})", "expected ident at line 1 column 12"},
        Refusal{R"({"zz":[1e400]})", "number out of range at line 1 column 12"},
        Refusal{nested(127), "recursion limit exceeded at line 1 column 135"},
        Refusal{R"({"line":[1,2])", "EOF while parsing an object at line 1 column 13"},
        Refusal{R"({"line" [1,2]})", "expected `:` at line 1 column 9"},
        Refusal{R"({"line":[01,2]})", "invalid number at line 1 column 11"},
        Refusal{"", "EOF while parsing a value at line 1 column 0"},
        Refusal{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"}));

TEST(ReadLayout, SkipsUnknownMembersAnyNumberOfTimes) {
  const auto layout = read_layout(R"({"//":"a note","zz":1,"zz":{"a":[1,{"b":null}]},"Line":[9,9],"line":[1,2]})");
  ASSERT_TRUE(layout) << layout.error().text;
  EXPECT_EQ(layout->line, (Pair{1, 2}));
}

TEST(ReadLayout, NestingJustBelowTheLimitReads) { EXPECT_TRUE(read_layout(nested(126))); }

TEST(ReadLayout, AbsentMembersTakeTheirDefaults) {
  const auto layout = read_layout(" \t\r\n{}\n ");
  ASSERT_TRUE(layout);
  EXPECT_EQ(*layout, Layout{});
  EXPECT_EQ(layout->paint, Paint::winamax);
  EXPECT_FALSE(layout->keys);
}

TEST(ReadLayout, ArrayFormStopsEarlyWithDefaults) {
  const auto layout = read_layout(R"([null, "ipoker"])");
  ASSERT_TRUE(layout) << layout.error().text;
  Layout expected;
  expected.paint = Paint::ipoker;
  EXPECT_EQ(*layout, expected);

  const auto cards = read_layout(R"({"cards":[0.5],"keys":[[1,2]],"board":[[0.1],2,[3,4],5]})");
  ASSERT_TRUE(cards) << cards.error().text;
  EXPECT_EQ(cards->cards.dy, 0.5F);
  ASSERT_TRUE(cards->keys);
  EXPECT_EQ(cards->keys->fold, (Pair{1, 2}));
  EXPECT_TRUE(cards->keys->sizes.empty());
  EXPECT_EQ(cards->board, (Board{{0.1F}, 2, {3, 4}, 5}));
}

TEST(ReadLayout, PaintReadsFromTextOrUnitObject) {
  EXPECT_EQ(read_layout(R"({"paint":{"ipoker":null}})")->paint, Paint::ipoker);
  EXPECT_EQ(read_layout(R"({"paint":"winamax"})")->paint, Paint::winamax);
}

TEST(ReadLayout, OptionalMembersTakeNullAsNone) {
  const auto layout = read_layout(R"({"anchor":null,"keys":null,"cards":{"outline":null}})");
  ASSERT_TRUE(layout) << layout.error().text;
  EXPECT_FALSE(layout->anchor);
  EXPECT_FALSE(layout->keys);
  EXPECT_FALSE(layout->cards.outline);
}

TEST(ReadLayout, ARepeatedMapKeyKeepsItsLaterValue) {
  const auto layout = read_layout(R"({"tables":{"6":[[1,2,3,4]],"":[],"6":[[5,6,7,8],[1,1,1,1]]}})");
  ASSERT_TRUE(layout) << layout.error().text;
  EXPECT_EQ(layout->tables.at("6"), (std::vector<Seat>{{5, 6, 7, 8}, {1, 1, 1, 1}}));
  EXPECT_TRUE(layout->tables.at("").empty());
}

TEST(ReadLayout, NumbersBecomeTheNearestFloat) {
  const auto layout = read_layout(
      R"({"anchor":[853,684],"action_dy":-0.09,"hero_share":1e-2,"turn_lit":18446744073709551615,"line":[-3,0.1]})");
  ASSERT_TRUE(layout) << layout.error().text;
  EXPECT_EQ(*layout->anchor, (Pair{853.0F, 684.0F}));
  EXPECT_EQ(layout->action_dy, -0.09F);
  EXPECT_EQ(layout->hero_share, 0.01F);
  EXPECT_EQ(layout->turn_lit, 18446744073709551615ULL);
  EXPECT_EQ(layout->line, (Pair{-3.0F, 0.1F}));
}

TEST(ReadLayout, EscapedMemberNamesMatch) {
  const auto layout = read_layout(R"({"\u006cine":[1,2],"pot_word":"\u00e9\ud83d\ude00"})");
  ASSERT_TRUE(layout) << layout.error().text;
  EXPECT_EQ(layout->line, (Pair{1, 2}));
  EXPECT_EQ(layout->pot_word, "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(ReadLayout, AnEscapedNulIsText) {
  const auto layout = read_layout(R"({"pot_word":"Pot\u0000"})");
  ASSERT_TRUE(layout) << layout.error().text;
  EXPECT_EQ(layout->pot_word, std::string("Pot\0", 4));
}

}  // namespace
}  // namespace selvanite::reader
