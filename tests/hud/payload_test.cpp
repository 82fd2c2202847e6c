#include "hud/payload.h"

#include <gtest/gtest.h>

#include "hud/overlay_label.h"
#include "reader/layout.h"

namespace selvanite::hud {
namespace {

TEST(OverlayLabel, IsTheFnv1aHashOfTheFileLabelInSixteenDigits) {
  EXPECT_EQ(overlay_label(""), "hud-cbf29ce484222325");
  EXPECT_EQ(overlay_label("a"), "hud-af63dc4c8601ec8c");
  EXPECT_EQ(overlay_label("foobar"), "hud-85944171f73967e8");
  EXPECT_NE(overlay_label("Winamax/me/a.txt"), overlay_label("Winamax/me/b.txt"));
  // A hash below 2^60 keeps its leading zeros.
  for (int i = 0; i < 5000; ++i) {
    const std::string label = overlay_label(std::to_string(i));
    ASSERT_EQ(label.size(), 20u);
    ASSERT_EQ(label.find_first_not_of("0123456789abcdef", 4), std::string::npos);
  }
}

struct PayloadCase {
  const char* name;
  const char* table;  // JSON
  std::optional<shell::Bounds> rect;
  const char* cards_at;  // JSON, or "layout:SITE:SEATS" for the room layout's own points
};

class OverlayPayload : public testing::TestWithParam<PayloadCase> {};

TEST_P(OverlayPayload, CardsAtFollowTheSiteAndTheTableSize) {
  HudState hud;
  hud.huds = Json::parse(R"([{"id":"d"}])");
  hud.layout = Json::parse(R"({"stats":[]})");
  hud.marked = {"h2", "h1"};
  hud.tables["W/me/a.txt"] = CachedTable{Json::parse(GetParam().table), 1, 1, {}};
  Overlay overlay;
  overlay.file_label = "W/me/a.txt";
  overlay.rect = GetParam().rect;
  overlay.active = true;
  hud.overlays["hud-1"] = overlay;

  const Json payload = hud_payload(hud, "hud-1");
  std::string expected_cards = GetParam().cards_at;
  if (expected_cards.starts_with("layout:")) {
    const auto layout = reader::for_room("winamax");
    ASSERT_TRUE(layout);
    Json points = Json::array();
    for (const auto& p :
         layout->cards_at(6, static_cast<float>(GetParam().rect->width), static_cast<float>(GetParam().rect->height))) {
      points.push_back(Json::array({static_cast<double>(p[0]), static_cast<double>(p[1])}));
    }
    ASSERT_FALSE(points.empty());
    expected_cards = points.dump();
  }
  EXPECT_EQ(payload["cards_at"].dump(), expected_cards);
  const std::string text = payload.dump();
  EXPECT_TRUE(text.starts_with(R"({"active":true,"cards_at":)")) << text;
  EXPECT_TRUE(
      text.ends_with(R"(,"huds":[{"id":"d"}],"layout":{"stats":[]},"marked":["h1","h2"],"spill":0.25,"table":)" +
                     Json::parse(GetParam().table).dump() + "}"))
      << text;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, OverlayPayload,
    testing::Values(
        PayloadCase{"winamax_6", R"({"site":"WINAMAX.fr","max_seats":6})", shell::Bounds{0, 0, 1001, 703},
                    "layout:winamax:6"},
        PayloadCase{"six_written_as_float", R"({"site":"winamax","max_seats":6.0})", shell::Bounds{0, 0, 1000, 700},
                    "[]"},
        PayloadCase{"six_as_text", R"({"site":"winamax","max_seats":"6"})", shell::Bounds{0, 0, 1000, 700}, "[]"},
        PayloadCase{"no_size", R"({"site":"winamax"})", shell::Bounds{0, 0, 1000, 700}, "[]"},
        PayloadCase{"negative_size", R"({"site":"winamax","max_seats":-6})", shell::Bounds{0, 0, 1000, 700}, "[]"},
        PayloadCase{"pokerstars_has_no_layout", R"({"site":"PokerStars","max_seats":6})",
                    shell::Bounds{0, 0, 1000, 700}, "null"},
        PayloadCase{"site_not_text", R"({"site":1,"max_seats":6})", shell::Bounds{0, 0, 1000, 700}, "null"},
        PayloadCase{"table_hidden", R"({"site":"winamax","max_seats":6})", std::nullopt, "null"},
        PayloadCase{"table_not_an_object", R"([1])", shell::Bounds{0, 0, 1000, 700}, "null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverlayPayload, CardPointsAreTheExactDoublesOfSinglePrecisionShares) {
  HudState hud;
  hud.tables["f"] = CachedTable{Json::parse(R"({"site":"winamax","max_seats":6})"), 0, 0, {}};
  Overlay overlay;
  overlay.file_label = "f";
  overlay.rect = shell::Bounds{0, 0, 1000, 700};
  hud.overlays["hud-1"] = overlay;
  const Json cards = hud_payload(hud, "hud-1")["cards_at"];
  ASSERT_FALSE(cards.empty());
  for (const Json& point : cards) {
    for (const Json& share : point) {
      const double value = share.get<double>();
      EXPECT_EQ(static_cast<double>(static_cast<float>(value)), value);
      // Written as the double it is: reading the text back gives the same double.
      EXPECT_EQ(Json::parse(share.dump()).get<double>(), value);
    }
  }
}

TEST(OverlayPayload, AnUnknownLabelOrAForgottenFileGivesNoTable) {
  HudState hud;
  hud.marked = {"x"};
  EXPECT_EQ(hud_payload(hud, "hud-none").dump(),
            R"({"active":false,"cards_at":null,"huds":null,"layout":null,"marked":["x"],"spill":0.25,"table":null})");
  Overlay overlay;
  overlay.file_label = "gone.txt";
  overlay.active = true;
  overlay.rect = shell::Bounds{0, 0, 10, 10};
  hud.overlays["hud-1"] = overlay;
  EXPECT_EQ(hud_payload(hud, "hud-1").dump(),
            R"({"active":true,"cards_at":null,"huds":null,"layout":null,"marked":["x"],"spill":0.25,"table":null})");
}

}  // namespace
}  // namespace selvanite::hud
