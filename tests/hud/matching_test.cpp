#include "hud/matching.h"

#include <gtest/gtest.h>

#include "desktop/memory.h"

namespace selvanite::hud {
namespace {

using desktop::WindowId;

struct Cached {
  std::string label;
  Json table;
  std::uint64_t mtime = 100;
};

struct MatchCase {
  const char* name;
  std::vector<Cached> tables;
  std::vector<std::string> titles;                        // windows front to back; ids 1, 2, 3...
  std::vector<std::pair<std::string, WindowId>> matches;  // file label, window
};

Json seated(const std::string& name) { return Json{{"table_name", name}, {"seats", Json::array({Json::object()})}}; }

class MatchTables : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchTables, GiveEachTableTheBestFreeWindow) {
  HudState hud;
  for (const Cached& c : GetParam().tables) hud.tables[c.label] = CachedTable{c.table, 0, c.mtime, {}};
  std::vector<TitledWindow> windows;
  for (std::size_t i = 0; i < GetParam().titles.size(); ++i) windows.push_back({i + 1, GetParam().titles[i]});
  testing::internal::CaptureStderr();
  const auto matches = match_tables(hud, windows);
  (void)testing::internal::GetCapturedStderr();
  std::vector<std::pair<std::string, WindowId>> got;
  for (const auto& m : matches) got.emplace_back(m.file_label, m.table_window);
  EXPECT_EQ(got, GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTables,
    testing::Values(
        MatchCase{"whole_words", {{"a", seated("Table 1")}}, {"Table 12 - No Limit", "Table 1 - No Limit"}, {{"a", 2}}},
        MatchCase{"longer_name_first",
                  {{"a", seated("Paris")}, {"b", seated("Paris 2")}},
                  {"Paris 2 - NL", "Paris - NL"},
                  {{"b", 1}, {"a", 2}}},
        MatchCase{"number_fallback", {{"a", seated("Paris")}}, {"Paris 2 - NL"}, {{"a", 1}}},
        MatchCase{"full_match_beats_fallbacks",
                  {{"a", seated("Paris")}},
                  {"Paris 7 - NL", "Paris 9 - NL", "Paris - NL"},
                  {{"a", 3}}},
        MatchCase{"first_fallback", {{"a", seated("Paris")}}, {"Paris 7 - NL", "Paris 9 - NL"}, {{"a", 1}}},
        MatchCase{"only_the_first_occurrence_counts", {{"a", seated("Paris")}}, {"Paris 3 Paris NL"}, {{"a", 1}}},
        MatchCase{"name_ends_the_title", {{"a", seated("Paris")}}, {"Paris 9", "NL Paris"}, {{"a", 2}}},
        MatchCase{"mixed_next_word_is_a_match", {{"a", seated("Paris")}}, {"Paris 2b"}, {{"a", 1}}},
        MatchCase{"non_ascii_numeral_is_a_match", {{"a", seated("Paris")}}, {"Paris \u0663"}, {{"a", 1}}},
        MatchCase{"case_and_punctuation", {{"a", seated("paris 2")}}, {"PARIS-2"}, {{"a", 1}}},
        MatchCase{"newer_file_takes_the_window",
                  {{"old", seated("Lyon"), 100}, {"new", seated("Lyon"), 200}},
                  {"Lyon - NL"},
                  {{"new", 1}}},
        MatchCase{"mtime_tie_goes_by_label",
                  {{"b", seated("Lyon"), 100}, {"a", seated("Lyon"), 100}},
                  {"Lyon 1", "Lyon"},
                  {{"a", 2}, {"b", 1}}},
        MatchCase{"no_seats_no_name_no_object",
                  {{"a", Json{{"table_name", "Lyon"}, {"seats", Json::array()}}},
                   {"b", Json{{"table_name", "Lyon"}}},
                   {"c", Json{{"table_name", 5}, {"seats", Json::array({1})}}},
                   {"d", seated("-- # --")},
                   {"e", Json::array({1})}},
                  {"Lyon", "5", "Table"},
                  {}},
        MatchCase{"empty_cache", {}, {"Lyon"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatchTables, LogsATableWithoutAWindowOncePerFileForTheRun) {
  HudState hud;
  hud.tables["W/me/a.txt"] = CachedTable{seated("Nice"), 0, 1, {}};
  hud.tables["W/me/b.txt"] = CachedTable{seated("Lyon"), 0, 1, {}};
  const std::vector<TitledWindow> windows{{1, "Lyon"}, {2, "Say \"hi\"\t\\ \x1b"}};
  testing::internal::CaptureStderr();
  (void)match_tables(hud, windows);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[selvanite] HUD: no window titled with table  nice  \u2014 windows: [\"Lyon\", \"Say \\\"hi\\\"\\t\\\\ "
            "\\u{1b}\"]\n");
  hud.on = false;
  hud.tables.clear();
  hud.tables["W/me/a.txt"] = CachedTable{seated("Nice"), 0, 1, {}};
  testing::internal::CaptureStderr();
  (void)match_tables(hud, windows);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(hud.no_window_logged, (std::set<std::string>{"W/me/a.txt"}));
}

TEST(CollectWindows, TakesShownUnownedTitledWindowsOfOtherProcesses) {
  desktop::MemoryDesktop d;
  const auto open = [&](std::string title, std::int32_t process, auto change) {
    desktop::MemoryWindow w;
    w.title = std::move(title);
    w.process = process;
    change(w);
    return d.open(w);
  };
  const auto same = [](desktop::MemoryWindow&) {};
  const WindowId table = open("Paris", 10, same);
  const WindowId minimised = open("Lyon", 10, [](desktop::MemoryWindow& w) { w.minimised = true; });
  (void)open("Own", 99, same);
  (void)open("", 10, same);
  (void)open("Hidden", 10, [](desktop::MemoryWindow& w) { w.visible = false; });
  (void)open("Dialog", 10, [&](desktop::MemoryWindow& w) { w.owner = table; });
  (void)open("Overlay", 10, [](desktop::MemoryWindow& w) { w.unmanaged = true; });
  const auto windows = collect_windows(d, 99);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].window, minimised) << "front to back; a minimised window is still visible";
  EXPECT_EQ(windows[1].window, table);
  EXPECT_EQ(windows[1].title, "Paris");
}

}  // namespace
}  // namespace selvanite::hud
