// The program itself on a real X server (Xvfb + openbox, two monitors) with fake table clients:
// the grid set through the page bridge, then everything read from outside, from the windows'
// frames as the window manager draws them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/outside.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "tools/fake_table_client.h"

namespace {

using namespace std::chrono_literals;
using desktop::Rect;
using nlohmann::json;
using selv_test::WebDriver;
using selv_test::XEnvironment;
using x11_testing::Outside;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);
const std::string program = SELV_PROGRAM;

// Two monitors of 960 x 1080 side by side, each cut in 2 rows of 3 cells of 320 x 540: LEFT's six
// cells first (row by row), then RIGHT's.
std::vector<Rect> grid_cells() {
  std::vector<Rect> cells;
  for (const int left : {0, 960}) {
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < 3; ++column) cells.push_back({left + 320 * column, 540 * row, 320, 540});
    }
  }
  return cells;
}

// A frame fitted into a cell: as wide as the cell (tables are wider than these tall cells) and
// centred in its height.
bool fitted(const std::optional<Rect>& frame, Rect cell) {
  return frame && frame->x == cell.x && frame->width == cell.width && frame->height < cell.height &&
         frame->y == cell.y + (cell.height - frame->height) / 2;
}

std::string describe(Rect r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

class TilesX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& session = XEnvironment::session();
    ASSERT_TRUE(session.split_screen("LEFT", "RIGHT"));
    hand = std::make_unique<Outside>(session.display());
    ASSERT_TRUE(hand->connected());
    tools::FakeTableClient::Options options;
    options.executable_name = "Winamax.exe";
    options.display = session.display();
    client = tools::FakeTableClient::start(options);
    ASSERT_NE(client, nullptr);
    driver = std::make_unique<WebDriver>(home.environment(session.display()), home.root() / "webdriver.log");
    // Minimised, so that the main window covers no table.
    driver->start_session(program, {"--automation", "--minimized"});
  }

  // The cell that each table fills, by table; none for a table that fills no cell.
  std::vector<std::optional<std::size_t>> cells_filled(const std::vector<std::uint64_t>& tables) {
    std::vector<std::optional<std::size_t>> filled;
    for (const auto table : tables) {
      const auto frame = hand->frame_of(table);
      std::optional<std::size_t> cell;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (fitted(frame, cells[i])) cell = i;
      }
      filled.push_back(cell);
    }
    return filled;
  }

  bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return XEnvironment::session().wait_until(done, timeout);
  }

  static desktop::Point title_bar(Rect frame) { return {frame.x + frame.width / 2, frame.y + 6}; }

  selv_test::TempHome home;
  std::unique_ptr<Outside> hand;
  std::unique_ptr<tools::FakeTableClient> client;
  std::unique_ptr<WebDriver> driver;
  const std::vector<Rect> cells = grid_cells();
};

TEST_F(TilesX11, TheProgramPlacesKeepsAndSwapsTables) {
  const json grid = {{"auto", true}, {"cells", {{"LEFT", 6}, {"RIGHT", 6}}}};
  const json answer = driver->invoke("tables_grid", {{"grid", grid}});
  ASSERT_TRUE(answer.contains("answer")) << answer.dump();
  EXPECT_EQ(answer["answer"]["grid"],
            json::parse(R"({"auto":true,"cells":{"LEFT":6,"RIGHT":6},"hover":false,"pop":false})"));

  // Twelve tables open one after another; each is placed into a cell of its own.
  std::vector<std::uint64_t> tables;
  for (int i = 1; i <= 12; ++i) {
    const std::string name = "t" + std::to_string(i);
    tables.push_back(client->open(name, 640, 480, "Winamax Lyon " + std::to_string(i)));
    ASSERT_NE(tables.back(), 0U) << name;
  }
  ASSERT_TRUE(eventually(
      [&] {
        auto filled = cells_filled(tables);
        if (std::ranges::any_of(filled, [](const auto& c) { return !c.has_value(); })) return false;
        std::ranges::sort(filled);
        return std::ranges::adjacent_find(filled) == filled.end();
      },
      30s))
      << "every table in a cell of its own";
  const auto home_cells = cells_filled(tables);

  {
    SCOPED_TRACE("a table moved away by its client comes back");
    // A thirteenth table finds every cell holding a played table: it joins the first cell, and
    // the loop keeps it there for a while.
    const auto extra = client->open("t13", 640, 480, "Winamax Lyon 13");
    ASSERT_TRUE(eventually([&] { return fitted(hand->frame_of(extra), cells[0]); }, 15s));
    client->send("move t13 1500 700 640 480");
    ASSERT_TRUE(eventually([&] { return !fitted(hand->frame_of(extra), cells[0]); }, 5s));
    const auto moved = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] { return fitted(hand->frame_of(extra), cells[0]); }, 5s));
    // The loop looks once a second.
    EXPECT_LT(std::chrono::steady_clock::now() - moved, 2500ms);
    client->send("close t13");
  }

  // The snap works with automatic placement off too. Off, the loop does not spread the stack a
  // dragged table makes for a moment in a cell it crosses (the stack step would, with auto on).
  const json off = driver->invoke("tables_grid", {{"grid", {{"cells", {{"LEFT", 6}, {"RIGHT", 6}}}}}});
  ASSERT_TRUE(off.contains("answer")) << off.dump();
  {
    SCOPED_TRACE("a table dragged onto another cell swaps with the table there");
    // The first table goes to a cell on the other monitor, onto the table there.
    const std::size_t a = 0;
    const std::size_t to = *home_cells[a] < 6 ? 10 : 4;
    const auto b = static_cast<std::size_t>(std::ranges::find(home_cells, std::optional(to)) - home_cells.begin());
    ASSERT_LT(b, tables.size());
    const Rect from = *hand->frame_of(tables[a]);
    hand->drag(title_bar(from), {cells[to].x + cells[to].width / 2, cells[to].y + cells[to].height / 2});
    EXPECT_TRUE(eventually(
        [&] {
          return fitted(hand->frame_of(tables[a]), cells[to]) &&
                 fitted(hand->frame_of(tables[b]), cells[*home_cells[a]]);
        },
        5s));
  }
  {
    SCOPED_TRACE("with Shift held at the drop the table stays where it fell");
    const Rect from = *hand->frame_of(tables[1]);
    const desktop::Point grip = title_bar(from);
    // Towards the middle of the screen, into another cell: a snap would show.
    const int dx = from.x < 960 ? 250 : -250;
    const int dy = from.y < 540 ? 200 : -200;
    hand->move_pointer(grip);
    hand->button(1, true);
    for (int i = 1; i <= 10; ++i) {
      std::this_thread::sleep_for(15ms);
      hand->move_pointer({grip.x + dx * i / 10, grip.y + dy * i / 10});
    }
    std::this_thread::sleep_for(15ms);
    hand->key("Shift_L", true);
    hand->button(1, false);
    // The drop reads Shift as it is when the drop is handled, a moment after the release.
    std::this_thread::sleep_for(300ms);
    hand->key("Shift_L", false);
    const Rect dropped{from.x + dx, from.y + dy, from.width, from.height};
    EXPECT_TRUE(eventually([&] { return hand->frame_of(tables[1]) == dropped; }, 3s))
        << "from " << describe(from) << " to " << describe(dropped) << ", at "
        << describe(hand->frame_of(tables[1]).value_or(Rect{}));
    // A tick later it has not been put back nor snapped.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(hand->frame_of(tables[1]), dropped);
  }
  {
    SCOPED_TRACE("place all tables answers where the tables went");
    // Fewer cells: every table moves.
    const json fewer = driver->invoke("tables_grid", {{"grid", {{"cells", {{"LEFT", 4}, {"RIGHT", 4}}}}}});
    ASSERT_TRUE(fewer.contains("answer")) << fewer.dump();
    const json placed = driver->invoke("tables_place", json::object());
    ASSERT_TRUE(placed.contains("answer")) << placed.dump();
    ASSERT_EQ(placed["answer"]["tables"].size(), tables.size());
    for (const auto& table : placed["answer"]["tables"]) {
      const std::string title = table["title"];
      const auto id = tables[static_cast<std::size_t>(std::stoi(title.substr(title.rfind(' ') + 1)) - 1)];
      EXPECT_EQ(table["rect"], json(hand->frame_of(id).value_or(Rect{}))) << title;
    }
  }
}

}  // namespace
