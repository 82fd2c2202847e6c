#include "tiles/title_words.h"

#include <gtest/gtest.h>

namespace selvanite::tiles {
namespace {

struct WordsCase {
  std::string text;
  std::string words;
};

class TitleWords : public testing::TestWithParam<WordsCase> {};

TEST_P(TitleWords, AreLowerCaseWordsBetweenBlanks) { EXPECT_EQ(title_words(GetParam().text), GetParam().words); }

INSTANTIATE_TEST_SUITE_P(Texts, TitleWords,
                         testing::Values(WordsCase{"Table 1 - NL Hold'em", " table 1 nl hold em "}, WordsCase{"", "  "},
                                         WordsCase{"-- | ... !!", "  "},
                                         WordsCase{"  Monaco\t\n(6-max)  ", " monaco 6 max "},
                                         WordsCase{"Évian_Été 2024", " évian été 2024 "}, WordsCase{"ÉCOLE", " école "},
                                         WordsCase{"x²€5", " x² 5 "}, WordsCase{"Москва 3", " москва 3 "},
                                         WordsCase{"東京", " 東京 "}, WordsCase{"ᛮ table", " ᛮ table "},
                                         // A replaced byte separates words like any other symbol.
                                         WordsCase{"Table\xFF"
                                                   "1",
                                                   " table 1 "}));

struct PlayedCase {
  std::string title;
  std::optional<std::vector<std::string>> names;
  std::optional<bool> played;
};

class IsPlayed : public testing::TestWithParam<PlayedCase> {};

TEST_P(IsPlayed, MatchesWholeWords) { EXPECT_EQ(is_played(GetParam().title, GetParam().names), GetParam().played); }

INSTANTIATE_TEST_SUITE_P(
    Titles, IsPlayed,
    testing::Values(PlayedCase{"Winamax Table 1 - NL", std::vector<std::string>{" table 1 "}, true},
                    PlayedCase{"Winamax Table 10 - NL", std::vector<std::string>{" table 1 "}, false},
                    PlayedCase{"Winamax Table 10 - NL", std::vector<std::string>{" table 1 ", " table 10 "}, true},
                    PlayedCase{"Winamax Évian 3", std::vector<std::string>{title_words("ÉVIAN 3")}, true},
                    PlayedCase{"!!!", std::vector<std::string>{" table 1 "}, false},
                    PlayedCase{"Table 1", std::vector<std::string>{}, false},
                    PlayedCase{"Table 1", std::nullopt, std::nullopt}));

}  // namespace
}  // namespace selvanite::tiles
