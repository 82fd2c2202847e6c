#include <gtest/gtest.h>

#include "desktop/memory.h"
#include "hud/opponent_window.h"
#include "shell/testing/fake_app.h"

namespace selvanite::hud {
namespace {

using shell::WindowOp;

struct LookCase {
  const char* target;
  const char* title;
  std::int32_t width;
  std::int32_t height;
};

TEST(OpponentLook, TitleAndSizeComeFromTheTarget) {
  const LookCase cases[] = {
      {R"({"label":"Bob","site":"Winamax"})", "Bob \u00b7 Winamax", 660, 620},
      {R"({"label":"Bob"})", "Bob \u00b7 ", 660, 620},
      {R"([1,2])", " \u00b7 ", 660, 620},
      {R"({"label":3,"site":null})", " \u00b7 ", 660, 620},
      {R"({"results":true,"postflop":{}})", " \u00b7 ", 1040, 760},
      {R"({"results":1})", " \u00b7 ", 660, 620},
      {R"({"results":"true"})", " \u00b7 ", 660, 620},
      {R"({"postflop":{"street":"flop"}})", " \u00b7 ", 900, 430},
      {R"({"postflop":[]})", " \u00b7 ", 660, 620},
      {R"({"postflop":null})", " \u00b7 ", 660, 620},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opponent_look(Json::parse(c.target)), (OpponentLook{c.title, c.width, c.height})) << c.target;
  }
}

struct PlaceCase {
  const char* name;
  desktop::Point cursor;
  shell::Size outer;
  std::optional<shell::Position> at;
};

TEST(OpponentPosition, BesideTheCursorInsideItsMonitor) {
  const std::vector<desktop::Monitor> monitors{{"left", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
                                               {"right", {1920, -200, 1280, 1024}, {1920, -200, 1280, 1024}, false}};
  const PlaceCase cases[] = {
      {"right_and_below", {100, 100}, {660, 620}, shell::Position{112, 112}},
      {"flips_left_near_the_right_edge", {1820, 100}, {660, 620}, shell::Position{1148, 112}},
      {"narrow_window_stays_right", {1820, 100}, {88, 50}, shell::Position{1832, 112}},
      {"left_but_not_past_the_monitor", {300, 100}, {1900, 620}, shell::Position{0, 112}},
      {"pushed_up_to_the_bottom_edge", {100, 1000}, {660, 620}, shell::Position{112, 460}},
      {"taller_than_the_monitor_sits_at_its_top", {100, 1000}, {660, 2000}, shell::Position{112, 0}},
      {"on_the_other_monitor", {2000, -150}, {660, 620}, shell::Position{2012, -138}},
      {"whole_monitor_not_work_area", {100, 1050}, {100, 20}, shell::Position{112, 1060}},
      {"no_monitor_holds_the_cursor", {5000, 5000}, {660, 620}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(opponent_position(c.cursor, c.outer, monitors), c.at) << c.name;
}

class OpponentWindow : public ::testing::Test {
 protected:
  OpponentWindow() {
    app.manage(HudState{});
    desk.set_pointer({{100, 100}});
  }
  // A window's listeners hold the app, as in the running program until its windows are gone:
  // drop them as the shell does when it ends.
  ~OpponentWindow() override {
    for (const auto& label : core->window_labels()) core->window(label)->handlers.clear();
  }
  std::shared_ptr<shell::testing::FakeApp> core = std::make_shared<shell::testing::FakeApp>();
  shell::AppHandle app{core};
  desktop::MemoryDesktop desk;
};

TEST_F(OpponentWindow, IsBuiltOnceThenRetargetedAndHidesWhenItLosesTheFocus) {
  const Json first = Json::parse(R"({"label":"Bob","site":"Winamax","extra":[1]})");
  open_opponent(app, first, &desk);
  shell::testing::FakeWindow* w = core->window("opponent");
  ASSERT_NE(w, nullptr);
  const shell::WindowOptions& o = w->options;
  EXPECT_EQ(o.page, "opponent.html");
  EXPECT_EQ(std::pair(o.width, o.height), std::pair(660, 620));
  EXPECT_TRUE(o.always_on_top && o.skip_taskbar && o.decorations && o.resizable && o.focus && o.focusable);
  EXPECT_FALSE(o.visible || o.transparent || o.center);
  EXPECT_EQ(std::pair(w->bounds.x, w->bounds.y), std::pair(112, 112));
  EXPECT_EQ(w->ops, (std::vector<WindowOp>{WindowOp::Unminimize, WindowOp::Show, WindowOp::SetFocus}));
  EXPECT_TRUE(core->emitted().empty()) << "a new page reads its target itself";
  EXPECT_EQ(lock_hud(app)->opponent, first);

  (void)core->fire("opponent", shell::WindowEventKind::Focused);
  EXPECT_TRUE(w->visible);
  (void)core->fire("opponent", shell::WindowEventKind::FocusLost);
  EXPECT_FALSE(w->visible);

  const Json second = Json::parse(R"({"label":"Al","site":"iPoker","results":true})");
  desk.set_pointer({{1800, 900}});
  w->ops.clear();
  open_opponent(app, second, &desk);
  EXPECT_EQ(core->window("opponent"), w) << "reused";
  EXPECT_EQ(w->title, "Al \u00b7 iPoker");
  EXPECT_EQ(std::pair(w->bounds.width, w->bounds.height), std::pair(1040, 760));
  EXPECT_EQ(std::pair(w->bounds.x, w->bounds.y), std::pair(1800 - 12 - 1040, 1080 - 760));
  EXPECT_TRUE(w->visible);
  ASSERT_EQ(core->emitted().size(), 1u);
  EXPECT_EQ(core->emitted()[0].label, "opponent");
  EXPECT_EQ(core->emitted()[0].event, "opponent");
  EXPECT_EQ(core->emitted()[0].payload, second);
}

TEST_F(OpponentWindow, AWindowThatCannotBeBuiltIsLoggedAndTheTargetKept) {
  core->fail_window_builds("no display");
  ::testing::internal::CaptureStderr();
  open_opponent(app, Json::parse(R"({"label":"Bob"})"), &desk);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[selvanite] opponent window not opened | Error: no display\n");
  EXPECT_EQ(lock_hud(app)->opponent, Json::parse(R"({"label":"Bob"})"));

  core->fail_window_builds("");
  open_opponent(app, Json(nullptr), nullptr);
  shell::testing::FakeWindow* w = core->window("opponent");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, " \u00b7 ");
  EXPECT_EQ(std::pair(w->bounds.x, w->bounds.y), std::pair(0, 0)) << "no desktop: not placed, still shown";
  EXPECT_TRUE(w->visible);
  // Closed by the player: the next click builds it again, without an event.
  (void)core->fire("opponent", shell::WindowEventKind::CloseRequested);
  core->clear_emitted();
  open_opponent(app, Json::object(), &desk);
  EXPECT_NE(core->window("opponent"), nullptr);
  EXPECT_TRUE(core->emitted().empty());
}

}  // namespace
}  // namespace selvanite::hud
