// The button presser: the target, the lit test on the Check / Call row, where it clicks, and its
// log lines.
#include "hotkeys/button_presser.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "scene.h"

namespace selvanite::hotkeys {
namespace {

using desktop::MemoryRequest;
using desktop::Point;
using desktop::Rect;
using tiles::testing::Scene;

TEST(Lit, ComparesTheRightChannels) {
  struct Case {
    std::uint32_t rgb;
    bool winamax;
    bool ipoker;
  };
  const Case cases[] = {
      {0x0000FF, false, true},                             // pure blue
      {0xFF0000, true, false},                             // pure red
      {0xFFFFFF, false, false}, {0x500000, false, false},  // R 80
      {0x512020, true, false},                             // R 81, G 32, B 32
      {0x000078, false, false},                            // B 120
      {0x3C0079, false, true},                             // R 60, B 121
      {0x3D0079, false, false},                            // R 61, B 121
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lit(reader::Paint::winamax, c.rgb), c.winamax) << std::hex << c.rgb;
    EXPECT_EQ(lit(reader::Paint::ipoker, c.rgb), c.ipoker) << std::hex << c.rgb;
  }
}

TEST(SharePixels, RoundAndFollowTheAnchor) {
  EXPECT_EQ(round_to_pixel(2.5f), 3);
  EXPECT_EQ(round_to_pixel(-2.5f), -3);
  EXPECT_EQ(round_to_pixel(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(round_to_pixel(3e9f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(round_to_pixel(-3e9f), std::numeric_limits<std::int32_t>::min());
  const auto winamax = *reader::for_room("Winamax");
  EXPECT_EQ(anchor_factor(winamax, 853, 684), 1.0f);
  EXPECT_LT(anchor_factor(winamax, 853, 800), 1.0f);
  EXPECT_GT(anchor_factor(winamax, 1000, 684), 1.0f);
  EXPECT_EQ(anchor_factor(*reader::for_room("iPoker"), 640, 900), 1.0f);
  // 0.5 x 853 = 426.5 rounds away from zero; 0.9586 x 684 = 655.68.
  EXPECT_EQ(share_to_pixel({100, 50, 853, 684}, 1.0f, 0.5f, 0.9586f), (Point{527, 706}));
  // Taller: the point moves towards the bottom edge; wider: towards the top.
  const Rect taller{0, 0, 853, 800};
  const Rect wider{0, 0, 1000, 684};
  EXPECT_GT(share_to_pixel(taller, anchor_factor(winamax, 853, 800), 0.5f, 0.5f).y, 400);
  EXPECT_LT(share_to_pixel(wider, anchor_factor(winamax, 1000, 684), 0.5f, 0.5f).y, 342);
}

class Presser : public ::testing::Test {
 protected:
  // The press's log and what it asked of the desktop.
  std::string press(TableAction action) {
    scene.screen.clear_requests();
    ::testing::internal::CaptureStderr();
    press_table_button(scene.screen, action, [&](std::chrono::milliseconds ms) { paused.push_back(ms); });
    return ::testing::internal::GetCapturedStderr();
  }
  std::vector<MemoryRequest> posted() {
    std::vector<MemoryRequest> out;
    for (const auto& r : scene.screen.requests()) {
      if (r.kind == MemoryRequest::Kind::post_mouse || r.kind == MemoryRequest::Kind::focus) out.push_back(r);
    }
    return out;
  }
  // Paints probe k of a Winamax table with the colour.
  void paint_probe(Rect table, int k, std::uint32_t rgb) {
    const float x_share = (static_cast<float>(k) * (0.445f - 0.415f)) * 0.25f + 0.415f;
    const Point at = share_to_pixel(table, anchor_factor(*reader::for_room("Winamax"), 853, 684), x_share, 0.9586f);
    scene.screen.paint({at.x, at.y, 1, 1}, rgb);
  }

  Scene scene;
  std::vector<std::chrono::milliseconds> paused;
  const Rect at{100, 50, 853, 684};
};

TEST_F(Presser, ThreeLitProbesOfFivePressAndTwoDoNot) {
  const auto table = scene.table("Winamax Lyon 1", at);
  scene.screen.set_pointer(tiles::testing::pointer_at(300, 300));
  for (const int k : {0, 2}) paint_probe(at, k, 0xFF0000);
  EXPECT_EQ(press({TableAction::Kind::call, 0}),
            "[selvanite] Call: table " + hex(table) + " is not waiting on the player \u2014 nothing pressed\n");
  EXPECT_TRUE(posted().empty());
  paint_probe(at, 4, 0xFF0000);
  EXPECT_EQ(press({TableAction::Kind::call, 0}),
            "[selvanite] Call pressed on table " + hex(table) + " at (527, 706)\n");
  const auto requests = posted();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].kind, MemoryRequest::Kind::focus);
  const desktop::MouseMessage order[] = {desktop::MouseMessage::move, desktop::MouseMessage::left_down,
                                         desktop::MouseMessage::left_up};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i + 1].message, order[i]);
    EXPECT_EQ(requests[i + 1].at, (Point{527, 706}));
    EXPECT_EQ(requests[i + 1].window, table);
  }
  EXPECT_EQ(paused, std::vector{std::chrono::milliseconds(15)});
  // Fold reads the same row and presses its own button.
  EXPECT_NE(press({TableAction::Kind::fold, 0}).find("Fold pressed on table"), std::string::npos);
  // White is lit for no room.
  for (int k = 0; k < 5; ++k) paint_probe(at, k, 0xFFFFFF);
  EXPECT_NE(press({TableAction::Kind::raise, 0}).find("Raise: table"), std::string::npos);
}

// A HUD panel of the program's own over the Check / Call row hides nothing from the press: the
// table's own pixels are read, not the panel's.
TEST_F(Presser, APanelOverTheCheckCallRowReadsTheTableBeneath) {
  const auto table = scene.table("Winamax Lyon 1", at);
  scene.screen.set_pointer(tiles::testing::pointer_at(300, 300));
  for (int k = 0; k < 5; ++k) paint_probe(at, k, 0xFF0000);
  desktop::MemoryWindow overlay;
  overlay.title = "Tavelrune HUD";
  overlay.frame = at;
  overlay.owner = table;
  const auto hud = scene.screen.open(overlay);
  scene.screen.paint_window(hud, {400, 680, 200, 60}, 0x202020);  // a dark panel over every probe
  ASSERT_EQ(scene.screen.read_pixels({527, 706, 1, 1})->at(0, 0), 0x202020u) << "the screen shows the panel";
  EXPECT_EQ(press({TableAction::Kind::fold, 0}),
            "[selvanite] Fold pressed on table " + hex(table) + " at (394, 706)\n");
}

TEST_F(Presser, EveryOtherOutcomeIsItsOwnLine) {
  EXPECT_EQ(press({TableAction::Kind::size, 0}), "[selvanite] Size(0): no table under the cursor or in front\n");
  const auto stars = scene.table("Table 1 - No Limit", {0, 0, 400, 300}, Scene::pokerstars);
  scene.screen.set_foreground(stars);
  EXPECT_EQ(press({TableAction::Kind::call, 0}), "[selvanite] Call: PokerStars has no buttons measured\n");
  const auto ipoker = scene.table("NL 10 | Table 4", {0, 0, 640, 454}, "C:\\PMU\\PokerClient.exe");
  scene.screen.set_pointer(tiles::testing::pointer_at(100, 100));
  EXPECT_EQ(press({TableAction::Kind::size, 4}), "[selvanite] Size(4): iPoker has 4 size buttons\n");
  (void)ipoker;
  EXPECT_TRUE(posted().empty());
}

TEST_F(Presser, TheTableUnderTheCursorElseInFront) {
  const auto front = scene.table("Winamax Lyon 1", at);
  const auto under = scene.table("Winamax Lyon 2", {1000, 50, 853, 684});
  const auto editor = scene.other("Editor", {0, 900, 300, 100});
  desktop::MemoryWindow dialog;
  dialog.title = "Rebuy";
  dialog.executable = Scene::winamax;
  dialog.owner = under;
  dialog.frame = {1100, 100, 200, 100};
  scene.screen.open(dialog);
  scene.screen.set_foreground(front);
  struct Case {
    const char* name;
    Point cursor;
    desktop::WindowId target;
  };
  const Case cases[] = {
      {"on a table", {1500, 500}, under},
      {"on a dialog of a table", {1150, 150}, under},
      {"on another program's window", {100, 950}, front},
      {"on nothing", {5000, 5000}, front},
  };
  for (const auto& c : cases) {
    scene.screen.set_pointer(tiles::testing::pointer_at(c.cursor.x, c.cursor.y));
    EXPECT_EQ(press({TableAction::Kind::call, 0}),
              "[selvanite] Call: table " + hex(c.target) + " is not waiting on the player \u2014 nothing pressed\n")
        << c.name;
  }
  (void)editor;
}

}  // namespace
}  // namespace selvanite::hotkeys
