// The tables view and the commands tables_view, tables_grid and tables_place, called the way a
// page calls them: through the program's command dispatcher.
#include <gtest/gtest.h>

#include "hud/hud_state.h"
#include "main/dispatcher.h"
#include "scene.h"
#include "tiles/shared_values.h"
#include "tiles/thread_desktop.h"
#include "tiles/tiles_loop.h"

namespace selvanite::tiles {
namespace {

using desktop::WindowId;
using Json = nlohmann::json;
using testing::Scene;

struct Answer {
  bool done = false;
  bool ok = false;
  std::string text;
};

class TablesCommands : public ::testing::Test {
 protected:
  TablesCommands() {
    // Every thread's desktop is this scene's memory desktop (not owned).
    set_desktop_maker([this]() -> Result<std::shared_ptr<desktop::Desktop>> {
      return std::shared_ptr<desktop::Desktop>(std::shared_ptr<void>(), &scene.screen);
    });
  }
  ~TablesCommands() override {
    set_desktop_maker([]() -> Result<std::shared_ptr<desktop::Desktop>> { return fail("no desktop in this test"); });
  }

  Answer call(std::string name, Json args = Json::object()) {
    auto answer = std::make_shared<Answer>();
    shell::CommandRequest request{
        std::move(name), std::move(args), {}, "main", scene.app, shell::Responder([answer](bool ok, std::string text) {
          answer->done = true;
          answer->ok = ok;
          answer->text = std::move(text);
        })};
    EXPECT_TRUE(app::invoke_handler(request)) << request.name;
    return *answer;
  }

  Json answered(std::string name, Json args = Json::object()) {
    const Answer a = call(std::move(name), std::move(args));
    EXPECT_TRUE(a.done && a.ok) << a.text;
    return a.ok ? Json::parse(a.text) : Json();
  }

  Scene scene;
};

TEST_F(TablesCommands, TheViewListsScreensInTheirOrderAndTablesFrontToBackWithSortedKeys) {
  scene.set_grid({{"DP-1", 2}, {"HDMI-9", 3}}, false);
  const WindowId back = scene.table("Winamax Lyon 1", {-5, 10, 800, 600});
  scene.other("Winamax Lyon 1 - notes", {0, 0, 100, 100});
  const WindowId front = scene.table("Altair - NL 2", {1000, 20, 640, 480}, Scene::pokerstars);
  lock_pop_state()->queue.push_back({Clock::now(), std::nullopt, back});
  (void)front;

  const Answer a = call("tables_view");
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text,
            R"({"grid":{"auto":false,"cells":{"DP-1":2,"HDMI-9":3},"hover":false,"pop":false},)"
            R"("screens":[{"cells":[],"key":"DP-2","primary":false,"rect":[1920,0,1920,1080]},)"
            R"({"cells":[[0,0,960,1080],[960,0,960,1080]],"key":"DP-1","primary":true,"rect":[0,0,1920,1080]}],)"
            R"("tables":[{"playing":null,"rect":[1000,20,640,480],"title":"Altair - NL 2","turn":false},)"
            R"({"playing":null,"rect":[-5,10,800,600],"title":"Winamax Lyon 1","turn":true}],"wine_desktop":false})");
}

TEST_F(TablesCommands, NamesAWineVirtualDesktopWhileNoTableIsSeen) {
  const auto wine_desktop = [&] {
    const Answer a = call("tables_view");
    EXPECT_TRUE(a.ok) << a.text;
    return nlohmann::json::parse(a.text)["wine_desktop"];
  };
  EXPECT_EQ(wine_desktop(), false);
  scene.other("Default - Wine desktop", {0, 0, 1920, 1080});
  EXPECT_EQ(wine_desktop(), true);
  scene.table("Winamax Lyon 1", {0, 0, 800, 600});
  EXPECT_EQ(wine_desktop(), false) << "tables are seen: the desktop is not where they are";
}

TEST_F(TablesCommands, PlayingIsWhetherTheTitleHoldsASeatedTableNameAsWholeWords) {
  scene.table("Winamax Lyon 1", {0, 0, 800, 600});
  scene.table("Winamax Lyon 10", {0, 0, 800, 600});
  const WindowId twin = scene.table("Winamax Lyon 1", {0, 0, 800, 600});
  lock_pop_state()->queue.push_back({Clock::now(), std::nullopt, twin});
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> seated;
    Json playing;  // front to back
    Json turn;
  };
  const Case cases[] = {
      {"hud_off", std::nullopt, {nullptr, nullptr, nullptr}, {true, false, false}},
      {"seated_nowhere", std::vector<std::string>{}, {false, false, false}, {true, false, false}},
      {"seated_at_lyon_1", std::vector<std::string>{"Lyon 1"}, {true, false, true}, {true, false, false}},
      {"seated_at_lyon_10", std::vector<std::string>{"LYON-10"}, {false, true, false}, {true, false, false}},
  };
  for (const Case& c : cases) {
    scene.seat(c.seated);
    const Json view = answered("tables_view");
    Json playing = Json::array();
    Json turn = Json::array();
    for (const auto& table : view["tables"]) {
      playing.push_back(table["playing"]);
      turn.push_back(table["turn"]);
    }
    EXPECT_EQ(playing, c.playing) << c.name;
    EXPECT_EQ(turn, c.turn) << c.name;
  }
}

TEST_F(TablesCommands, AGridThatDoesNotDecodeIsRefusedAndChangesNothing) {
  scene.set_grid({{"DP-1", 4}}, false);
  lock_pop_state()->enabled = true;
  const WindowId waiting = scene.table("Winamax Lyon 1", {0, 0, 800, 600});
  lock_pop_state()->queue.push_back({Clock::now(), std::nullopt, waiting});
  const std::string prefix = "invalid args `grid` for command `tables_grid`: ";
  const std::pair<Json, std::string> cases[] = {
      {Json::object(), "command tables_grid missing required key grid"},
      {{{"grid", nullptr}}, "invalid type: null, expected struct Grid"},
      {{{"grid", "auto"}}, "invalid type: string \"auto\", expected struct Grid"},
      {{{"grid", {{"auto", true}, {"cells", {{"DP-1", -1}}}}}}, "invalid value: integer `-1`, expected u32"},
      {{{"grid", {{"auto", true}, {"cells", {{"DP-1", 2.0}}}}}}, "invalid type: floating point `2.0`, expected u32"},
      {{{"grid", {{"pop", "false"}}}}, "invalid type: string \"false\", expected a boolean"},
      {{{"grid", Json::array({Json::object(), true, false, false, true})}},
       "invalid length 5, expected fewer elements in array"},
  };
  for (const auto& [args, reason] : cases) {
    const Answer a = call("tables_grid", args);
    EXPECT_FALSE(a.ok) << args.dump();
    EXPECT_EQ(a.text, Json(prefix + reason).dump()) << args.dump();
  }
  const auto state = lock_tiles(scene.app);
  EXPECT_EQ(state->grid.cells, (std::map<std::string, std::uint32_t>{{"DP-1", 4}}));
  EXPECT_FALSE(state->grid.auto_place);
  EXPECT_TRUE(state->placed.empty());
  EXPECT_TRUE(lock_pop_state()->enabled);
  EXPECT_EQ(lock_pop_state()->queue.size(), 1U);
}

TEST_F(TablesCommands, TablesGridStoresThePopSwitchThenTheGridAndAnswersTheNewView) {
  const WindowId waiting = scene.table("Winamax Lyon 1", {0, 0, 800, 600});
  lock_pop_state()->queue.push_back({Clock::now(), std::nullopt, waiting});

  Json view = answered("tables_grid", {{"grid", {{"pop", true}, {"cells", {{"DP-2", 1}}}, {"extra", 1}}}});
  EXPECT_TRUE(lock_pop_state()->enabled);
  EXPECT_EQ(view["grid"], Json::parse(R"({"auto":false,"cells":{"DP-2":1},"hover":false,"pop":true})"));
  EXPECT_EQ(view["screens"][0]["cells"], Json::parse("[[1920,0,1920,1040]]"));
  EXPECT_EQ(view["tables"][0]["turn"], true);

  view = answered("tables_grid", {{"grid", Json::array({{{"DP-1", 1}}, false, false, true})}});
  EXPECT_FALSE(lock_pop_state()->enabled);
  EXPECT_TRUE(lock_pop_state()->queue.empty()) << "switching the pop off empties the queue";
  EXPECT_EQ(view["grid"], Json::parse(R"({"auto":false,"cells":{"DP-1":1},"hover":true,"pop":false})"));
  EXPECT_EQ(view["tables"][0]["turn"], false);
}

TEST_F(TablesCommands, SwitchingAutoOnMarksTheOpenTablesPlacedSoOnlyLaterOnesArePlaced) {
  scene.seat(std::vector<std::string>{});  // seated nowhere: no stack to split
  const Rect away{100, 100, 800, 600};
  std::vector<WindowId> open;
  for (const char* title : {"Winamax Lyon 1", "Winamax Lyon 2", "Winamax Lyon 3"})
    open.push_back(scene.table(title, away));
  const Json on = {{"grid", {{"auto", true}, {"cells", {{"DP-1", 1}, {"DP-2", 1}}}}}};
  (void)answered("tables_grid", on);
  EXPECT_EQ(lock_tiles(scene.app)->placed, std::set<WindowId>(open.begin(), open.end()));

  const WindowId later = scene.table("Winamax Lyon 4", away);
  const Instant t0 = Clock::now();
  tiles_tick(scene.app, scene.screen, t0);
  // Auto on while on (a count changed): placed stays as it is, the later table still waits.
  (void)answered("tables_grid", {{"grid", {{"auto", true}, {"cells", {{"DP-1", 1}, {"DP-2", 2}}}}}});
  EXPECT_FALSE(lock_tiles(scene.app)->placed.contains(later));
  tiles_tick(scene.app, scene.screen, t0 + std::chrono::seconds(2));
  for (const WindowId w : open) EXPECT_EQ(scene.frame(w), away);
  EXPECT_NE(scene.frame(later), away);
  EXPECT_TRUE(lock_tiles(scene.app)->placed.contains(later));

  // Off, then on again: every table open then is marked once more.
  (void)answered("tables_grid", {{"grid", {{"auto", false}}}});
  lock_tiles(scene.app)->placed.clear();
  (void)answered("tables_grid", on);
  EXPECT_EQ(lock_tiles(scene.app)->placed.size(), 4U);
}

TEST_F(TablesCommands, ACountOfTenOrMoreGivesTwelveCellsAndTheCountIsKeptAsSent) {
  const Json view = answered("tables_grid", {{"grid", {{"cells", {{"DP-1", 4294967295U}, {"DP-2", 10}}}}}});
  EXPECT_EQ(view["grid"]["cells"], Json::parse(R"({"DP-1":4294967295,"DP-2":10})"));
  for (const auto& screen : view["screens"]) EXPECT_EQ(screen["cells"].size(), 12U) << screen["key"];
  EXPECT_EQ(view["screens"][1]["cells"][11], Json::parse("[1440,720,480,360]"));
}

TEST_F(TablesCommands, TablesPlaceAnswersTheViewWithRefusedBetweenGridAndScreens) {
  scene.set_grid({{"DP-1", 1}}, false);
  const WindowId stuck = scene.table("Altair - NL 2", {100, 100, 800, 600}, Scene::pokerstars);
  scene.screen.edit(stuck, [](desktop::MemoryWindow& w) { w.refuses_move = true; });
  scene.table("Winamax Lyon 1", {100, 100, 800, 600});
  const Answer a = call("tables_place");
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_NE(a.text.find(R"("pop":false},"refused":["PokerStars"],"screens":[)"), std::string::npos) << a.text;
  EXPECT_EQ(lock_tiles(scene.app)->placed.size(), 2U);
}

TEST_F(TablesCommands, WithoutADesktopTheCommandsSaySoInsteadOfAnsweringNothing) {
  set_desktop_maker([]() -> Result<std::shared_ptr<desktop::Desktop>> { return fail("cannot open display"); });
  for (const char* name : {"tables_view", "tables_place"}) {
    const Answer a = call(name);
    EXPECT_FALSE(a.ok) << name;
    EXPECT_EQ(a.text, R"("cannot open display")") << name;
  }
}

}  // namespace
}  // namespace selvanite::tiles
