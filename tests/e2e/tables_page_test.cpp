// The Tables page of the real program, signed in against the hosted service's stand-in, on two
// monitors (Xvfb + openbox) with fake tables: the counts, "Place tables" and the hotkeys that the
// player sets on the page reach the program, the hosted settings and the tables' windows, read
// from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>

#include "hosted_stand_in.h"
#include "support/outside.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "tools/fake_table_client.h"

namespace {

using namespace std::chrono_literals;
using desktop::Rect;
using e2e::eventually;
using nlohmann::json;
using selv_test::WebDriver;
using selv_test::XEnvironment;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);
const std::string program = SELV_PROGRAM;

Rect rect_of(const json& value) {
  return {value.at(0).get<int>(), value.at(1).get<int>(), value.at(2).get<int>(), value.at(3).get<int>()};
}

// A frame fitted into a cell: inside it, filling its width or its height.
bool fitted(const std::optional<Rect>& frame, Rect cell) {
  if (!frame) return false;
  const bool inside = frame->x >= cell.x && frame->y >= cell.y && frame->x + frame->width <= cell.x + cell.width &&
                      frame->y + frame->height <= cell.y + cell.height;
  return inside && (cell.width - frame->width <= 1 || cell.height - frame->height <= 1);
}

std::string describe(const std::optional<Rect>& r) {
  if (!r) return "none";
  return std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) + "x" +
         std::to_string(r->height);
}

class TablesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& session = XEnvironment::session();
    ASSERT_TRUE(session.split_screen("LEFT", "RIGHT"));
    hand = std::make_unique<x11_testing::Outside>(session.display());
    ASSERT_TRUE(hand->connected());
    tools::FakeTableClient::Options options;
    options.executable_name = "Winamax.exe";
    options.display = session.display();
    client = tools::FakeTableClient::start(options);
    ASSERT_NE(client, nullptr);
    // The tables open first, so that the main window, opened last, has the keyboard.
    for (int i = 1; i <= 4; ++i) {
      tables.push_back(client->open("t" + std::to_string(i), 640, 480, "Winamax Lyon " + std::to_string(i)));
      ASSERT_NE(tables.back(), 0U);
    }
    driver = std::make_unique<WebDriver>(home.environment(session.display()), home.root() / "webdriver.log");
    driver->start_session(program, {"--automation"});
    ASSERT_TRUE(eventually([&] { return count("#login-email") == 1; }, 60s)) << stand_in.dump();
    e2e::sign_in(*driver, e2e::stand_in_email, e2e::stand_in_password);
    ASSERT_TRUE(eventually([&] { return count("[data-testid=main-app]") == 1; }, 60s)) << stand_in.dump();
  }

  [[nodiscard]] int count(const std::string& selector) {
    const json found =
        driver->execute("return document.querySelectorAll(arguments[0]).length;", json::array({selector}));
    return found.is_number() ? found.get<int>() : -1;
  }
  [[nodiscard]] bool holds(const std::string& selector, const std::string& attribute, const std::string& value) {
    return driver->execute(
               "const e = document.querySelector(arguments[0]); return !!e && e.getAttribute(arguments[1]) === "
               "arguments[2];",
               json::array({selector, attribute, value})) == true;
  }
  void click(const std::string& selector) { driver->click(driver->find_css(selector)); }
  // What the page shows and what the program answers, for failure messages.
  [[nodiscard]] std::string page_state() {
    const json text = driver->execute("return document.body.innerText.slice(0, 2000);");
    return "page: " + text.dump() + "\ntables_view: " + answer("tables_view").dump();
  }

  // The first table as the page's drawing thread drew it, read from a picture of the page inside
  // the page: the colour inside its box, below the text, and how many dark pixels its title line
  // holds.
  [[nodiscard]] json drawn_table() {
    const json view = answer("tables_view");
    if (!view.is_object() || view["tables"].empty()) return {{"error", "no tables"}};
    return driver->execute_async(R"JS(
      const [png, table, screens, done] = arguments;
      const layer = document.querySelector('[data-testid=map-tables]').getBoundingClientRect();
      const left = Math.min(...screens.map((s) => s.rect[0]));
      const top = Math.min(...screens.map((s) => s.rect[1]));
      const scale = layer.width / (Math.max(...screens.map((s) => s.rect[0] + s.rect[2])) - left);
      const box = [layer.left + (table.rect[0] - left) * scale, layer.top + (table.rect[1] - top) * scale,
                   table.rect[2] * scale, table.rect[3] * scale];
      const image = new Image();
      image.onerror = () => done({ error: 'the picture does not decode' });
      image.onload = () => {
        const canvas = document.createElement('canvas');
        canvas.width = image.naturalWidth;
        canvas.height = image.naturalHeight;
        const g = canvas.getContext('2d');
        g.drawImage(image, 0, 0);
        const r = window.devicePixelRatio;
        const paper = [...g.getImageData(Math.round((box[0] + box[2] / 2) * r), Math.round((box[1] + box[3] * 0.8) * r), 1, 1).data.slice(0, 3)];
        const line = g.getImageData(Math.round((box[0] + 5) * r), Math.round((box[1] + 2) * r), Math.round((box[2] - 10) * r), Math.round(12 * r)).data;
        let dark = 0;
        for (let i = 0; i < line.length; i += 4) if (line[i] + line[i + 1] + line[i + 2] < 384) dark += 1;
        done({ paper, dark, box });
      };
      image.src = 'data:image/png;base64,' + png;
    )JS",
                                 json::array({driver->screenshot_png_base64(), view["tables"][0], view["screens"]}));
  }

  [[nodiscard]] json answer(const std::string& command, const json& args = json::object()) {
    const json reply = driver->invoke(command, args);
    return reply.value("answer", json());
  }

  selv_test::TempHome home;
  e2e::HostedStandIn stand_in{home.root()};
  std::unique_ptr<x11_testing::Outside> hand;
  std::unique_ptr<tools::FakeTableClient> client;
  std::unique_ptr<WebDriver> driver;
  std::vector<std::uint64_t> tables;
};

TEST_F(TablesPageTest, CountsPlaceAndHotkeysChosenOnThePageReachTheProgram) {
  // What goes wrong with the map's drawing thread reaches the console alone: kept to be read.
  (void)driver->execute(
      "window.__mapErrors = []; const error = console.error; console.error = (...all) => {"
      " if (all[0] === '[selvanite] map') window.__mapErrors.push(String(all[1])); error(...all); };");
  click("[aria-label=Tables]");
  // LEFT and RIGHT, and the whole screen's own monitor, which Xvfb keeps beside the two set on it.
  // The tables are drawn on a canvas by a worker, which answers with how many it drew.
  ASSERT_TRUE(eventually(
      [&] {
        return count("[data-testid=screen-row]") == 3 &&
               holds("[data-testid=map-tables]", "aria-label", "4 open tables");
      },
      30s))
      << page_state();
  // The worker draws in this engine, in the page's faces: the table's paper and its title. Its
  // report comes before the page shows what it drew (the canvas takes the drawing on a later frame,
  // the faces come in later still), so the picture is read until it shows the drawn table.
  json drawn;
  const auto paper_drawn = [&] {
    const json paper = drawn.value("paper", json::array());
    return paper.size() == 3 &&
           std::ranges::all_of(paper, [](const json& c) { return c.is_number() && std::abs(c.get<int>() - 250) <= 4; });
  };
  (void)eventually(
      [&] {
        drawn = drawn_table();
        return paper_drawn() && drawn.value("dark", 0) > 20;
      },
      30s);
  EXPECT_TRUE(paper_drawn()) << drawn.dump();
  EXPECT_GT(drawn.value("dark", 0), 20) << drawn.dump();
  EXPECT_EQ(driver->execute("return window.__mapErrors;"), json::array()) << "the map's drawing thread failed";
  EXPECT_TRUE(holds("[data-testid=screen-row]:first-child", "data-key", "LEFT")) << page_state();
  // Two tables on each half.
  for (const std::string key : {"LEFT", "RIGHT"}) {
    const std::string two = "[data-testid=screen-row][data-key=" + key + "] [role=group] button:nth-child(3)";
    click(two);
    ASSERT_TRUE(eventually([&] { return holds(two, "aria-pressed", "true"); }, 15s)) << key;
  }

  const json view = answer("tables_view");
  ASSERT_TRUE(view.is_object()) << view.dump();
  EXPECT_EQ(view["grid"], json::parse(R"({"auto":false,"cells":{"LEFT":2,"RIGHT":2},"hover":false,"pop":false})"));
  std::vector<Rect> cells;
  for (const json& screen : view["screens"]) {
    EXPECT_EQ(screen["cells"].size(), screen["key"] == "screen" ? 0U : 2U) << screen.dump();
    for (const json& cell : screen["cells"]) cells.push_back(rect_of(cell));
  }
  ASSERT_EQ(cells.size(), 4U);
  EXPECT_TRUE(eventually([&] { return count("[data-testid=map-cell]") == 4; }, 15s));

  // The hosted settings hold the grid as the page last sent it.
  const json stored = json::parse(R"({"cells":{"LEFT":2,"RIGHT":2},"auto":false,"pop":false,"hover":false})");
  EXPECT_TRUE(eventually(
      [&] {
        const auto all = stand_in.stored_prefs("track_tables");
        return !all.empty() && all.back() == stored;
      },
      15s))
      << stand_in.dump();

  click("[data-testid=place-tables]");
  const auto placed = [&] {
    std::set<std::size_t> filled;
    for (const auto table : tables) {
      const auto frame = hand->frame_of(table);
      const auto cell = std::ranges::find_if(cells, [&](Rect c) { return fitted(frame, c); });
      if (cell == cells.end()) return false;
      filled.insert(static_cast<std::size_t>(cell - cells.begin()));
    }
    return filled.size() == tables.size();
  };
  EXPECT_TRUE(XEnvironment::session().wait_until(placed, 30s)) << [&] {
    std::string frames;
    for (const auto table : tables) frames += describe(hand->frame_of(table)) + "; ";
    return frames;
  }();

  // F8 typed into the "Check / Call" field: the hotkeys are let go while it listens (another
  // client could take F9 then), the program binds F8 for it, the hosted settings keep the whole
  // map, and F9 is the program's again afterwards.
  const std::string call = "[data-testid=hotkey-row][data-action=call] input";
  ASSERT_TRUE(eventually([&] { return count(call) == 1; }, 15s)) << page_state();
  EXPECT_FALSE(hand->can_grab_key("F9")) << "F9 is bound to the hand mark";
  (void)answer("plugin:window|set_focus");
  click(call);
  ASSERT_TRUE(eventually([&] { return holds(call, "data-listening", "true") && hand->can_grab_key("F9"); }, 15s))
      << page_state();
  hand->key("F8", true);
  hand->key("F8", false);
  const auto row_key = [&](const std::string& action) {
    for (const json& row : answer("hotkeys")) {
      if (row.value("action", "") == action) return row.value("key", "");
    }
    return std::string("(no row)");
  };
  EXPECT_TRUE(eventually([&] { return row_key("call") == "F8"; }, 15s)) << answer("hotkeys").dump();
  const auto shown = [&](const std::string& field) {
    return driver->execute("return document.querySelector(arguments[0]).value;", json::array({field}));
  };
  EXPECT_TRUE(eventually([&] { return shown(call) == "F8"; }, 15s)) << shown(call).dump();
  EXPECT_TRUE(eventually([&] { return !hand->can_grab_key("F9"); }, 15s))
      << "F9 is grabbed again once the field stops listening";
  EXPECT_TRUE(eventually(
      [&] {
        const auto all = stand_in.stored_prefs("track_hotkeys");
        return !all.empty() && all.back().value("call", "") == "F8" && all.back().value("mark", "") == "F9" &&
               all.back().size() == 23;
      },
      15s))
      << stand_in.dump();

  // The Windows key held with F7, as the web view reports it, binds Super+F7.
  const std::string fold = "[data-testid=hotkey-row][data-action=fold] input";
  click(fold);
  ASSERT_TRUE(eventually([&] { return holds(fold, "data-listening", "true"); }, 15s));
  for (const char* key : {"Super_L", "F7"}) hand->key(key, true);
  for (const char* key : {"F7", "Super_L"}) hand->key(key, false);
  EXPECT_TRUE(eventually([&] { return row_key("fold") == "Super+F7"; }, 15s)) << answer("hotkeys").dump();
  EXPECT_TRUE(eventually([&] { return shown(fold) == "Super+F7"; }, 15s)) << shown(fold).dump();
}

}  // namespace
