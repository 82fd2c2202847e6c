#include "hud/hero_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/testing/fake_app.h"

namespace selvanite::hud {
namespace {

struct NamesCase {
  const char* name;
  bool on;
  std::vector<std::pair<std::string, Json>> tables;  // label, the web service's table
  std::optional<std::vector<std::string>> names;     // sorted
};

class HeroTableNames : public testing::TestWithParam<NamesCase> {};

TEST_P(HeroTableNames, AreTheSeatedTablesInWordForm) {
  const auto app = shell::AppHandle(std::make_shared<shell::testing::FakeApp>());
  HudState hud;
  hud.on = GetParam().on;
  for (const auto& [label, table] : GetParam().tables) hud.tables[label] = CachedTable{table, 0, 0, {}};
  app.manage(std::move(hud));

  auto names = hero_table_names(app);
  if (names) std::ranges::sort(*names);
  EXPECT_EQ(names, GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(Caches, HeroTableNames,
                         testing::Values(NamesCase{"hud_off",
                                                   false,
                                                   {{"W/a/1.txt", Json{{"table_name", "Table 1"}, {"hero_seat", 2}}}},
                                                   std::nullopt},
                                         NamesCase{"empty_cache", true, {}, std::vector<std::string>{}},
                                         NamesCase{"seated_tables_only",
                                                   true,
                                                   {{"W/a/1.txt", Json{{"table_name", "Monaco 1"}, {"hero_seat", 0}}},
                                                    {"W/a/2.txt", Json{{"table_name", "Évian-10"}, {"hero_seat", "3"}}},
                                                    {"W/a/3.txt", Json{{"table_name", "Nice"}, {"hero_seat", nullptr}}},
                                                    {"W/a/4.txt", Json{{"table_name", "Lyon"}}}},
                                                   std::vector<std::string>{" monaco 1 ", " évian 10 "}},
                                         NamesCase{"names_without_words_are_dropped",
                                                   true,
                                                   {{"1", Json{{"table_name", "--"}, {"hero_seat", 1}}},
                                                    {"2", Json{{"table_name", 5}, {"hero_seat", 1}}},
                                                    {"3", Json{{"hero_seat", 1}}},
                                                    {"4", Json::array({1, 2})},
                                                    {"5", Json{{"table_name", "Table 4"}, {"hero_seat", 1}}}},
                                                   std::vector<std::string>{" table 4 "}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace selvanite::hud
