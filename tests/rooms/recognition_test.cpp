#include "rooms/recognition.h"

#include <gtest/gtest.h>

#include "desktop/memory.h"

namespace selvanite::rooms {
namespace {

struct RuleCase {
  std::string stem;
  std::string title;
  Room room;
};

class RoomRule : public testing::TestWithParam<RuleCase> {};

TEST_P(RoomRule, DecidesByStemAndTitle) {
  const auto& c = GetParam();
  const Room room = room_rule(c.stem, c.title);
  EXPECT_EQ(room, c.room) << "stem " << c.stem << ", title " << c.title;
  // The constant texts are handed out, never a copy.
  if (room) {
    EXPECT_TRUE(room->data() == room_winamax.data() || room->data() == room_pokerstars.data() ||
                room->data() == room_ipoker.data());
  }
}

INSTANTIATE_TEST_SUITE_P(
    StemsAndTitles, RoomRule,
    testing::Values(
        RuleCase{"WINAMAX", "Winamax Table 12", room_winamax}, RuleCase{"winamax", "Winamax ", room_winamax},
        RuleCase{"WINAMAX", "Winamax", std::nullopt}, RuleCase{"WINAMAX", "winamax Table 12", std::nullopt},
        RuleCase{"Winamax", "WinamaxTable", std::nullopt}, RuleCase{"Winamax Poker", "Winamax Table", std::nullopt},
        RuleCase{"Winamaz", "Winamax Table", std::nullopt},
        RuleCase{"PokerStars", "Table 'Altair' - NL 2", room_pokerstars},
        RuleCase{"PokerStars", "PokerStars Lobby - Logged in", std::nullopt},
        RuleCase{"PokerStars", "Table-NL", std::nullopt}, RuleCase{"PokerStarsUK", "Altair - NL", room_pokerstars},
        RuleCase{"pokerstars.eu", "Altair - NL", room_pokerstars},
        RuleCase{"POKERSTARS1", "Altair - NL", room_pokerstars}, RuleCase{"pokerstar", "Altair - NL", std::nullopt},
        RuleCase{"PokerStars", "Altair - lobby", room_pokerstars},
        RuleCase{"PokerClient", "NL 10 | Table 4", room_ipoker}, RuleCase{"POKERCLIENT", "a | b", room_ipoker},
        RuleCase{"PokerClient", "NL 10 - Table 4", std::nullopt}, RuleCase{"PokerClient", "a|b", std::nullopt},
        RuleCase{"", "Winamax Table", std::nullopt}, RuleCase{"chrome", "Altair - NL | x", std::nullopt},
        // Full Unicode lower-casing: this capital I with a dot lower-cases to two characters.
        RuleCase{"W\xC4\xB0NAMAX", "Winamax Table", std::nullopt},
        // A replaced character does not stop the other characters from matching.
        RuleCase{"PokerStars", "Altair \xEF\xBF\xBD - NL", room_pokerstars}));

struct StemCase {
  std::string path;
  std::string stem;
};

class ExeStem : public testing::TestWithParam<StemCase> {};

TEST_P(ExeStem, TakesTheFileStem) { EXPECT_EQ(exe_stem(GetParam().path), GetParam().stem) << GetParam().path; }

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExeStem,
    testing::Values(
        StemCase{"C:\\Program Files\\PokerStars\\PokerStars.exe", "PokerStars"},
        StemCase{"/opt/winamax/bin/winamax", "winamax"}, StemCase{"C:/Games\\Winamax/WINAMAX.EXE", "WINAMAX"},
        StemCase{"C:\\x\\pokerstars.eu.exe", "pokerstars.eu"}, StemCase{"C:\\x\\.client", ".client"},
        StemCase{"C:\\x\\name.", "name"}, StemCase{"C:\\x\\..", ""}, StemCase{"C:\\", ""}, StemCase{"C:", ""},
        StemCase{"", ""}, StemCase{"C:PokerClient.exe", "PokerClient"}, StemCase{"\\\\server\\share", ""},
        StemCase{"\\\\server\\share\\PokerStars.exe", "PokerStars"}, StemCase{"/usr/lib/app/poker.exe/", "poker"},
        StemCase{"pokerclient.exe", "pokerclient"}, StemCase{"C:\\x\\\xFF.exe", "\xEF\xBF\xBD"},
        // The path and its terminating NUL must fit 512 UTF-16 units.
        StemCase{"C:\\" + repeated("a", 502) + "\\w.exe", "w"}, StemCase{"C:\\" + repeated("a", 503) + "\\w.exe", ""},
        StemCase{"C:\\" + repeated("\xC3\xA9", 502) + "\\w.exe", "w"},
        StemCase{"C:\\" + repeated("\xF0\x9F\x98\x80", 251) + "\\w.exe", "w"},
        StemCase{"C:\\" + repeated("\xF0\x9F\x98\x80", 252) + "\\w.exe", ""}));

desktop::MemoryWindow window_of(std::string title, std::string executable) {
  desktop::MemoryWindow window;
  window.title = std::move(title);
  window.executable = std::move(executable);
  return window;
}

TEST(WindowRecognition, ReadsTitleAndExecutableOfAWindow) {
  desktop::MemoryDesktop screen;
  const auto table = screen.open(window_of("Winamax Table 3", "C:\\Winamax\\Winamax.exe"));
  const auto untitled = screen.open(window_of("", "C:\\Winamax\\Winamax.exe"));
  const auto lobby = screen.open(window_of("PokerStars Lobby - x", "/w/PokerStars.exe"));
  const auto bad_text = screen.open(window_of("Table \xFF | 2", "C:\\PMU\\PokerClient.exe"));

  EXPECT_EQ(window_title(screen, table), "Winamax Table 3");
  EXPECT_EQ(window_exe_stem(screen, table), "Winamax");
  EXPECT_EQ(room_of_window(screen, table), room_winamax);

  EXPECT_EQ(window_title(screen, untitled), std::nullopt);
  EXPECT_EQ(room_of_window(screen, untitled), std::nullopt);
  EXPECT_EQ(room_of_window(screen, lobby), std::nullopt);

  EXPECT_EQ(window_title(screen, bad_text), "Table \xEF\xBF\xBD | 2");
  EXPECT_EQ(room_of_window(screen, bad_text), room_ipoker);

  screen.close(table);
  EXPECT_EQ(window_title(screen, table), std::nullopt);
  EXPECT_EQ(window_exe_stem(screen, table), "");
  EXPECT_EQ(room_of_window(screen, table), std::nullopt);
}

}  // namespace
}  // namespace selvanite::rooms
