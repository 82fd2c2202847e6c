#include "hud/tracking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "desktop/memory.h"
#include "hud/placement.h"
#include "hud/z_order.h"
#include "shell/testing/fake_app.h"

namespace selvanite::hud {
namespace {

using desktop::MemoryRequest;
using desktop::Rect;
using desktop::WindowId;
using shell::Bounds;

constexpr std::int32_t own_process = 99;

// --- Geometry ---

struct SpillCase {
  Bounds table;
  Spill spill;
  Bounds overlay;
};

TEST(Spill, AQuarterOfTheTableRoundedHalfAwayFromZero) {
  const SpillCase cases[] = {
      {{100, 50, 1000, 702}, {250, 176}, {-150, -126, 1500, 1054}},
      {{0, 0, 1002, 700}, {251, 175}, {-251, -175, 1504, 1050}},
      {{10, 10, 0, 0}, {0, 0}, {10, 10, 0, 0}},
      {{0, 0, 2147483647, 6}, {536870912, 2}, {-536870912, -2, 2147483647, 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spill_of(c.table), c.spill) << c.table.width;
    EXPECT_EQ(overlay_bounds(c.table), c.overlay) << c.table.width;
  }
}

TEST(OverPanel, BothEndsCountAndTheScaleMultipliesPagePixels) {
  const Bounds table{100, 100, 400, 200};  // the overlay's corner is at (0, 50)
  const std::vector<Panel> panels{{10, 20, 30, 40}};
  EXPECT_TRUE(over_panel(table, 1.0, panels, {10, 70}));
  EXPECT_TRUE(over_panel(table, 1.0, panels, {40, 110}));
  EXPECT_FALSE(over_panel(table, 1.0, panels, {41, 110}));
  EXPECT_FALSE(over_panel(table, 1.0, panels, {9, 70}));
  EXPECT_TRUE(over_panel(table, 2.0, panels, {80, 170}));
  EXPECT_FALSE(over_panel(table, 2.0, panels, {81, 170}));
  EXPECT_TRUE(over_panel(table, 0.0, panels, {0, 50})) << "no scale: every panel shrinks to the corner";
  EXPECT_FALSE(over_panel(table, 1.0, {}, {10, 70}));
}

TEST(InputShape, PanelsInPhysicalPixelsRoundedOutwardsAndClamped) {
  const Bounds overlay{-50, -50, 300, 200};
  EXPECT_EQ(input_shape({{10.5, 20.25, 30, 40}}, 1.0, overlay), (std::vector<Bounds>{{10, 20, 31, 41}}));
  EXPECT_EQ(input_shape({{10, 20, 30, 40}}, 2.0, overlay), (std::vector<Bounds>{{20, 40, 60, 80}}));
  EXPECT_EQ(input_shape({{-10, -10, 20, 20}, {290, 190, 50, 50}}, 1.0, overlay),
            (std::vector<Bounds>{{0, 0, 10, 10}, {290, 190, 10, 10}}));
  EXPECT_TRUE(input_shape({{5, 5, 0, 10}, {400, 5, 10, 10}, {std::nan(""), 0, 1, 1}}, 1.0, overlay).empty());
  EXPECT_EQ(input_shape({{0, 0, 1e300, 1e300}}, 1.0, overlay), (std::vector<Bounds>{{0, 0, 300, 200}}));
}

// --- The stacking walk ---

struct WalkCase {
  const char* name;
  std::vector<StackEntry> above;  // front to back, all in front of the table
  std::optional<WindowId> target;
};

constexpr WindowId table_id = 1;
constexpr WindowId overlay_id = 2;
const Bounds table_area{100, 100, 400, 300};  // overlay: 0, 25 .. 600, 475; inner: 112, 112 .. 488, 388

StackEntry other(WindowId id, Rect area, bool poker = false) { return StackEntry{id, false, false, area, poker}; }
StackEntry own(WindowId id) { return StackEntry{id, true, false, Rect{0, 0, 10, 10}, false}; }

class StackTarget : public testing::TestWithParam<WalkCase> {};

TEST_P(StackTarget, StaysJustAboveTheRightWindow) {
  std::vector<StackEntry> stack = GetParam().above;
  stack.push_back(StackEntry{table_id, false, false, Rect{100, 100, 400, 300}, true});
  stack.push_back(other(50, {0, 0, 2000, 2000}, true));  // behind the table: never looked at
  EXPECT_EQ(stack_target(stack, table_id, overlay_id, table_area), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, StackTarget,
    testing::Values(
        WalkCase{"in_place", {own(overlay_id)}, std::nullopt},
        WalkCase{"in_place_among_own_windows", {own(7), own(overlay_id), own(8)}, std::nullopt},
        WalkCase{"out_of_place", {}, table_id},
        WalkCase{"cover_of_the_middle_caps_it",
                 {other(20, {0, 300, 50, 50}, true), other(10, {200, 200, 50, 50})},
                 table_id},
        WalkCase{"neighbour_table_in_the_margin_lifts_it", {other(10, {590, 100, 400, 300}, true)}, 10},
        WalkCase{"neighbour_table_in_place", {own(overlay_id), other(10, {590, 100, 400, 300}, true)}, std::nullopt},
        WalkCase{"highest_margin_table_wins",
                 {other(11, {0, 460, 300, 300}, true), other(10, {590, 100, 400, 300}, true)},
                 11},
        WalkCase{"neighbour_table_over_the_inner_area_caps_it", {other(10, {480, 100, 400, 300}, true)}, table_id},
        WalkCase{"touching_edges_do_not_overlap", {other(10, {488, 100, 400, 300}, true)}, 10},
        WalkCase{"no_table_in_the_margin_is_passed_over", {other(10, {590, 100, 400, 300}, false)}, table_id},
        WalkCase{"far_windows_are_passed_over", {other(10, {700, 100, 400, 300}, true)}, table_id},
        WalkCase{"a_topmost_window_ends_the_walk",
                 {other(11, {590, 100, 400, 300}, true), StackEntry{12, false, true, std::nullopt, false}},
                 table_id},
        WalkCase{"hidden_windows_are_passed_over", {StackEntry{10, false, false, std::nullopt, true}}, table_id},
        WalkCase{"own_windows_never_end_the_walk",
                 {other(10, {590, 100, 400, 300}, true), StackEntry{7, true, false, Rect{200, 200, 50, 50}, false}},
                 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StackTargetSmallTable, NothingCoversAnEmptyInnerArea) {
  const Bounds small{100, 100, 24, 300};
  const std::vector<StackEntry> stack{other(10, {90, 90, 100, 400}, true),
                                      StackEntry{table_id, false, false, Rect{100, 100, 24, 300}, true}};
  EXPECT_EQ(stack_target(stack, table_id, overlay_id, small), 10u);
  EXPECT_EQ(stack_target(stack, 77, overlay_id, small), std::nullopt) << "a table not listed is left alone";
}

// --- Ticks on the memory desktop ---

class Tracking : public testing::Test {
 protected:
  Tracking() {
    app.manage(HudState{});
    desktop::MemoryWindow t;
    t.title = "Winamax Paris";
    t.executable = "C:\\Winamax\\Winamax.exe";
    t.process = 10;
    t.frame = {100, 50, 1000, 702};
    table = desk.open(t);
    desktop::MemoryWindow o;
    o.unmanaged = true;
    o.visible = false;
    o.process = own_process;
    overlay = desk.open(o);
    desk.restack({table, overlay});  // the overlay starts behind its table
    shell::WindowOptions options;
    options.label = label;
    options.visible = false;
    core->add_window(options);
    core->window(label)->native = overlay;
    Overlay record;
    record.file_label = "Winamax/me/a.txt";
    record.table_window = table;
    record.overlay_window = overlay;
    lock_hud(app)->overlays[label] = record;
  }

  // The window system carries out what the shell was asked.
  // Bounds the shell was given reach the window; empty bounds stand for "not set" in the tests.
  void settle() {
    const shell::testing::FakeWindow* w = core->window(label);
    if (!w) return;
    const bool asked = w->bounds != copied && w->bounds.width > 0;
    desk.edit(overlay, [&](desktop::MemoryWindow& m) {
      if (asked) m.frame = Rect{w->bounds.x, w->bounds.y, w->bounds.width, w->bounds.height};
      m.visible = w->visible;
    });
    copied = w->bounds;
  }

  // A window of the poker client's process inside the overlay's right margin only.
  WindowId open_in_margin(std::string title) {
    desktop::MemoryWindow n;
    n.title = std::move(title);
    n.executable = "/opt/winamax/winamax";
    n.process = 10;
    n.frame = {1200, 50, 800, 600};
    return desk.open(n);
  }

  // Where the overlay stands, whichever way it was moved.
  Bounds placed() {
    settle();
    const Rect f = desk.frame(overlay).value_or(Rect{});
    return Bounds{f.x, f.y, f.width, f.height};
  }

  // A tick after the screen changed (the window system tells the loop).
  void tick() {
    tracker.screen_changed();
    tracker.tick(app, desk);
    settle();
  }

  Overlay record() { return lock_hud(app)->overlays.at(label); }

  std::vector<std::pair<std::string, Json>> events() {
    std::vector<std::pair<std::string, Json>> out;
    for (const auto& e : core->emitted()) {
      EXPECT_EQ(e.label, label);
      out.emplace_back(e.event, e.payload);
    }
    core->clear_emitted();
    return out;
  }

  std::vector<shell::WindowOp> ops() { return std::exchange(core->window(label)->ops, {}); }

  std::shared_ptr<shell::testing::FakeApp> core = std::make_shared<shell::testing::FakeApp>();
  shell::AppHandle app{core};
  desktop::MemoryDesktop desk;
  HudTracker tracker{own_process};
  const std::string label = "hud-0000000000000001";
  WindowId table = 0;
  WindowId overlay = 0;
  Bounds copied;
};

TEST_F(Tracking, PlacesOverTheSpillShowsOnceAndMovesOnlyOnChange) {
  desk.set_pointer({{5000, 5000}});
  tick();
  EXPECT_EQ(core->window(label)->bounds, (Bounds{-150, -126, 1500, 1054}));
  EXPECT_EQ(ops(), std::vector<shell::WindowOp>{shell::WindowOp::Show});
  Overlay r = record();
  EXPECT_EQ(r.rect, (Bounds{100, 50, 1000, 702}));
  EXPECT_TRUE(r.shown);
  EXPECT_EQ(desk.stacking(), (std::vector<WindowId>{overlay, table})) << "just above its table";

  core->window(label)->bounds = Bounds{};
  desk.clear_requests();
  tick();
  EXPECT_EQ(core->window(label)->bounds, Bounds{}) << "nothing changed, nothing is set";
  EXPECT_TRUE(ops().empty());
  EXPECT_TRUE(desk.requests().empty()) << "in place: no restacking";

  // Dragged away by someone: put back at the next tick.
  desk.edit(overlay, [](desktop::MemoryWindow& m) { m.frame.x += 30; });
  tick();
  EXPECT_EQ(placed(), (Bounds{-150, -126, 1500, 1054}));
  EXPECT_EQ(core->window(label)->bounds, Bounds{}) << "a move alone goes straight to the window system";
  EXPECT_TRUE(ops().empty()) << "shown already";

  // A new size goes through the shell, which lays the page out again.
  desk.edit(table, [](desktop::MemoryWindow& m) { m.frame.width += 100; });
  tick();
  EXPECT_EQ(core->window(label)->bounds, (Bounds{-175, -126, 1650, 1054}));
}

TEST_F(Tracking, HidesWithItsTableAndComesBackWithIt) {
  tick();
  (void)ops();
  for (auto hide : {+[](desktop::MemoryWindow& m) { m.minimised = true; },
                    +[](desktop::MemoryWindow& m) { m.other_desktop = true; }}) {
    desk.edit(table, hide);
    tick();
    EXPECT_EQ(ops(), std::vector<shell::WindowOp>{shell::WindowOp::Hide});
    EXPECT_FALSE(record().shown);
    EXPECT_FALSE(record().rect);
    tick();
    EXPECT_TRUE(ops().empty()) << "hidden once";
    desk.edit(table, [](desktop::MemoryWindow& m) { m.minimised = m.other_desktop = false; });
    core->window(label)->bounds = Bounds{};
    tick();
    EXPECT_EQ(core->window(label)->bounds, (Bounds{-150, -126, 1500, 1054})) << "moved and sized again";
    EXPECT_EQ(ops(), std::vector<shell::WindowOp>{shell::WindowOp::Show});
  }
  // A table whose client area is empty still gets a window of one pixel.
  desk.edit(table, [](desktop::MemoryWindow& m) { m.frame = {300, 300, 0, 0}; });
  tick();
  EXPECT_EQ(core->window(label)->bounds, (Bounds{300, 300, 1, 1}));

  desk.close(table);
  tick();
  EXPECT_EQ(ops(), std::vector<shell::WindowOp>{shell::WindowOp::Hide}) << "a closed table hides it until it goes";
  EXPECT_TRUE(lock_hud(app)->overlays.contains(label));
}

TEST_F(Tracking, TellsThePageWhenItsTableComesToTheFront) {
  lock_hud(app)->overlays[label].drag = true;  // no hud-out among these events
  desk.set_foreground(table);
  tick();
  EXPECT_EQ(events(), (std::vector<std::pair<std::string, Json>>{{"hud-active", true}}));
  desk.set_foreground(overlay);
  tick();
  EXPECT_TRUE(events().empty()) << "from the table to its own overlay";
  const WindowId elsewhere = desk.open(desktop::MemoryWindow{});
  desk.set_foreground(elsewhere);
  tick();
  tick();
  EXPECT_EQ(events(), (std::vector<std::pair<std::string, Json>>{{"hud-active", false}}));
  EXPECT_FALSE(record().active);
  desk.set_foreground(table);
  tracker.follow(app, desk);
  EXPECT_TRUE(events().empty()) << "between ticks only the place is kept";
  tick();
  EXPECT_EQ(events(), (std::vector<std::pair<std::string, Json>>{{"hud-active", true}}));
}

TEST_F(Tracking, LetsTheMouseThroughExceptOverPanelsOrDuringADrag) {
  const desktop::Point away{5, 5};
  const desktop::Point on_panel{-150 + 20, -126 + 20};  // page (20, 20) at scale 1
  desk.set_pointer({away});
  tick();
  tick();
  EXPECT_TRUE(core->window(label)->input_region.empty());
  EXPECT_TRUE(events().empty());
  tick();
  EXPECT_EQ(events(), (std::vector<std::pair<std::string, Json>>{{"hud-out", nullptr}}))
      << "a page without panels gets hud-out on its third tick";
  EXPECT_TRUE(record().click_through);

  lock_hud(app)->overlays[label].panels = {{10, 10, 100, 50}};
  desk.set_pointer({on_panel});
  tick();
  EXPECT_FALSE(record().click_through);
  EXPECT_EQ(record().out_ticks, 0);
  EXPECT_EQ(core->window(label)->input_region, (std::vector<Bounds>{{10, 10, 100, 50}}));
  lock_hud(app)->overlays[label].panels = {{10, 10, 100, 50}, {200, 10, 40, 40}};
  tick();
  EXPECT_EQ(core->window(label)->input_region, (std::vector<Bounds>{{10, 10, 100, 50}, {200, 10, 40, 40}}))
      << "a new panel while interactive takes the mouse too";

  desk.set_pointer({away});
  tick();
  EXPECT_TRUE(record().click_through) << "click-through from the first tick away";
  EXPECT_TRUE(core->window(label)->input_region.empty());
  EXPECT_EQ(core->window(label)->drawn_region, (std::vector<Bounds>{{10, 10, 100, 50}, {200, 10, 40, 40}}))
      << "the panels stay where the overlay draws, whether it takes the mouse or not";
  tick();
  EXPECT_TRUE(events().empty());
  tick();
  EXPECT_EQ(events().size(), 1u);
  for (int i = 0; i < 300; ++i) tick();
  EXPECT_EQ(record().out_ticks, 255);
  EXPECT_TRUE(events().empty()) << "hud-out once per stay away";

  lock_hud(app)->overlays[label].drag = true;
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_FALSE(record().click_through) << "a drag keeps it interactive wherever the cursor is";
  EXPECT_TRUE(events().empty());
}

TEST_F(Tracking, StacksAboveANeighbourTableInItsMarginButUnderACover) {
  const WindowId neighbour = open_in_margin("Winamax Lyon");
  desk.restack({neighbour, table, overlay});
  tick();
  EXPECT_EQ(desk.stacking(), (std::vector<WindowId>{overlay, neighbour, table}));

  desktop::MemoryWindow cover;
  cover.process = 20;
  cover.frame = {400, 300, 100, 100};
  const WindowId editor = desk.open(cover);
  desk.restack({editor, overlay, neighbour, table});
  tick();
  EXPECT_EQ(desk.stacking(), (std::vector<WindowId>{editor, overlay, neighbour, table}))
      << "the cover does not lift it, the neighbour still does";
  desk.restack({overlay, editor, neighbour, table});
  desk.clear_requests();
  tick();
  EXPECT_EQ(desk.stacking(), (std::vector<WindowId>{editor, overlay, neighbour, table}));
}

// A window manager that lifts every window it does not manage above all others undoes each
// restack: after a few tries the loop leaves the overlay where the manager keeps it rather than
// restacking it at every look, and asks again once it has been found in place.
TEST_F(Tracking, StopsRestackingAnOverlayTheManagerKeepsLifting) {
  desktop::MemoryWindow cover;
  cover.process = 20;
  cover.frame = {400, 300, 100, 100};
  const WindowId editor = desk.open(cover);
  desk.restack({editor, table, overlay});
  desk.set_lifts_unmanaged(true);
  const auto restacks = [&] {
    const auto asked = desk.requests();
    const auto n = std::ranges::count_if(
        asked, [](const MemoryRequest& r) { return r.kind == MemoryRequest::Kind::restack_above; });
    desk.clear_requests();
    return n;
  };
  for (int look = 0; look < 20; ++look) tick();
  EXPECT_EQ(restacks(), unheeded_restacks);
  EXPECT_EQ(desk.stacking(), (std::vector<WindowId>{overlay, editor, table})) << "where the manager keeps it";

  // The manager leaves it in place once: found there, a later change is followed again.
  desk.set_lifts_unmanaged(false);
  desk.restack({editor, overlay, table});
  tick();
  EXPECT_EQ(restacks(), 0);
  desk.restack({overlay, editor, table});
  tick();
  EXPECT_EQ(restacks(), 1);
  EXPECT_EQ(desk.stacking(), (std::vector<WindowId>{editor, overlay, table}));
}

TEST_F(Tracking, QuietTicksOnlyFollowTheCursorAndAChangeIsFollowedAtOnce) {
  tick();
  core->window(label)->bounds = Bounds{};
  desk.clear_requests();
  desk.edit(table, [](desktop::MemoryWindow& m) { m.frame.x += 40; });
  desk.restack({table, overlay});
  for (int i = 1; i < full_look_ticks; ++i) tracker.tick(app, desk);
  EXPECT_EQ(placed(), (Bounds{-150, -126, 1500, 1054})) << "nothing told the loop the screen changed";
  tracker.tick(app, desk);
  EXPECT_EQ(placed(), (Bounds{-110, -126, 1500, 1054})) << "it looks once a second all the same";
  EXPECT_EQ(desk.stacking(), (std::vector<WindowId>{overlay, table}));

  // A table dragged between ticks: placed at once, stacked by the next tick.
  settle();
  desk.edit(table, [](desktop::MemoryWindow& m) { m.frame.y += 10; });
  desk.restack({table, overlay});
  tracker.follow(app, desk);
  EXPECT_EQ(placed(), (Bounds{-110, -116, 1500, 1054}));
  EXPECT_EQ(desk.stacking(), (std::vector<WindowId>{table, overlay}));
  tracker.tick(app, desk);
  EXPECT_EQ(desk.stacking(), (std::vector<WindowId>{overlay, table}));

  // A new overlay is looked at by the very next tick.
  settle();
  lock_hud(app)->overlays[label].table_window = desktop::no_window;
  tracker.tick(app, desk);
  EXPECT_EQ(ops(), (std::vector<shell::WindowOp>{shell::WindowOp::Show, shell::WindowOp::Hide}));
}

TEST_F(Tracking, FollowsADraggedFrameFromItsEventsAlone) {
  tick();  // learns the table's top-level window
  tick();  // measures the table within it
  (void)placed();
  const auto moved = [&](Rect frame) {
    desktop::DesktopEvent event;
    event.kind = desktop::EventKind::restacked;
    event.window = table;  // the memory desktop's windows are their own top-level windows
    event.frame = frame;
    return std::vector<desktop::DesktopEvent>{event};
  };
  core->window(label)->bounds = Bounds{};
  desk.clear_requests();
  ASSERT_TRUE(tracker.follow_frames(app, desk, moved({140, 60, 1000, 702})));
  EXPECT_EQ(placed(), (Bounds{-110, -116, 1500, 1054}));
  EXPECT_EQ(record().rect, (Bounds{140, 60, 1000, 702}));
  EXPECT_EQ(core->window(label)->bounds, Bounds{}) << "moved on the loop's own connection";
  ASSERT_EQ(desk.requests().size(), 1u);
  EXPECT_EQ(desk.requests()[0].kind, desktop::MemoryRequest::Kind::move_unmanaged);
  for (int i = 0; i < hud_out_tick; ++i) tracker.tick(app, desk);
  ASSERT_TRUE(tracker.at_rest());
  ASSERT_TRUE(tracker.follow_frames(app, desk, moved({150, 70, 1000, 702})));
  EXPECT_EQ(placed(), (Bounds{-100, -106, 1500, 1054})) << "the next step from the same measure";
  EXPECT_TRUE(tracker.at_rest()) << "a frame that moves keeps its place in the stacking";
  ASSERT_TRUE(tracker.follow_frames(app, desk, moved({150, 70, 1000, 702})));
  EXPECT_FALSE(tracker.at_rest()) << "a change that does not move it may be a raise: looked at next";

  const struct {
    const char* why;
    Rect frame;
  } not_enough[] = {
      {"a new size", {150, 70, 900, 702}},
      {"a window shown, hidden or gone", {}},
  };
  for (const auto& c : not_enough) {
    desk.clear_requests();
    EXPECT_FALSE(tracker.follow_frames(app, desk, moved(c.frame))) << c.why;
    EXPECT_TRUE(desk.requests().empty()) << c.why;
  }
}

// A poker client sizes its own table: the window manager sizes the frame first and the table in
// it a moment later, so the frame's change is measured around the old table. The table's own
// change places the overlay at once, whether it comes alone or with its frame's.
TEST_F(Tracking, ATableSizedWithinItsFrameIsPlacedAtOnce) {
  ASSERT_TRUE(desk.watch(desktop::Watch::structure));
  desk.set_pointer({{5, 5}});
  for (int i = 0; i < hud_out_tick; ++i) tick();
  ASSERT_TRUE(tracker.at_rest());
  EXPECT_EQ(desk.sized(), std::vector<WindowId>{table}) << "the tables' own changes are followed";
  const auto event = [](desktop::EventKind kind, WindowId window, Rect frame) {
    desktop::DesktopEvent e;
    e.kind = kind;
    e.window = window;
    e.frame = frame;
    return e;
  };
  const struct {
    const char* change;
    std::function<void(desktop::MemoryWindow&)> frame_first;
    std::function<void(desktop::MemoryWindow&)> table_then;
    Bounds placed;
  } changes[] = {
      {"smaller",
       [](auto& w) {
         w.frame.width -= 100;
         w.decorations.right = -100;  // the table still reaches out of its frame
       },
       [](auto& w) { w.decorations.right = 0; }, Bounds{-125, -126, 1350, 1054}},
      {"larger",
       [](auto& w) {
         w.frame.height += 200;
         w.decorations.bottom = 200;
       },
       [](auto& w) { w.decorations.bottom = 0; }, Bounds{-125, -176, 1350, 1354}},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    desk.edit(table, c.frame_first);
    desk.inject(event(desktop::EventKind::restacked, table, *desk.frame(table)));
    tracker.take_changes(app, desk);
    tracker.tick(app, desk);
    ASSERT_TRUE(tracker.at_rest()) << "the frame's change looked at, the table as it was";
    const Bounds before = placed();
    desk.edit(table, c.table_then);
    desk.inject(event(desktop::EventKind::resized, table, {}));
    tracker.take_changes(app, desk);
    EXPECT_NE(placed(), before);
    EXPECT_EQ(placed(), c.placed) << "before the next tick";
  }
  // Both in one batch.
  desk.edit(table, [](auto& w) { w.frame = {100, 50, 1000, 702}; });
  desk.inject(event(desktop::EventKind::restacked, table, {100, 50, 1000, 702}));
  desk.inject(event(desktop::EventKind::resized, table, {}));
  tracker.take_changes(app, desk);
  EXPECT_EQ(placed(), (Bounds{-150, -126, 1500, 1054}));
}

TEST_F(Tracking, KnowsWhichWindowsFloatAboveEverything) {
  desktop::MemoryWindow popup;
  popup.unmanaged = true;
  popup.process = 30;
  popup.frame = {0, 0, 100, 20};
  const WindowId floating = desk.open(popup);
  tick();
  EXPECT_TRUE(tracker.floats(floating)) << "another program's unmanaged window";
  EXPECT_FALSE(tracker.floats(overlay)) << "an overlay is the loop's own";
  EXPECT_FALSE(tracker.floats(table));
}

TEST_F(Tracking, RestsOnlyWhenNothingIsLeftToSettle) {
  const desktop::Point away{5, 5};
  const desktop::Point on_panel{-150 + 20, -126 + 20};
  lock_hud(app)->overlays[label].panels = {{10, 10, 100, 50}};
  desk.set_pointer({away});
  // Each step: what changes, then whether the loop may sleep after the next tick.
  const struct {
    const char* step;
    std::function<void()> change;
    bool rests;
  } steps[] = {
      {"the first tick: the cursor was not known before", [] {}, false},
      {"second tick away: hud-out not sent yet", [] {}, false},
      {"third tick away: hud-out sent", [] {}, true},
      {"the cursor moved onto a panel", [&] { desk.set_pointer({on_panel}); }, false},
      {"the cursor rests on the panel", [] {}, true},
      {"a drag began", [&] { lock_hud(app)->overlays[label].drag = true; }, false},
      {"the drag ended", [&] { lock_hud(app)->overlays[label].drag = false; }, true},
      {"the cursor left the panels", [&] { desk.set_pointer({away}); }, false},
  };
  for (const auto& step : steps) {
    step.change();
    tracker.tick(app, desk);
    settle();
    EXPECT_EQ(tracker.at_rest(), step.rests) << step.step;
  }
  for (int i = 0; i < 3; ++i) tracker.tick(app, desk);
  ASSERT_TRUE(tracker.at_rest());
  tracker.screen_changed();
  EXPECT_FALSE(tracker.at_rest()) << "a change of the screen is looked at first";
}

TEST_F(Tracking, AfterAQuietRestLooksAgainOnlyWhenSomethingUnheardChanged) {
  const WindowId neighbour = open_in_margin("Notes");
  desktop::MemoryWindow m;
  m.title = "Selvanite";
  m.process = own_process;
  m.frame = {1200, 50, 800, 600};
  const WindowId mine = desk.open(m);
  desk.restack({mine, neighbour, table, overlay});
  desk.set_pointer({{5, 5}});
  // Each step changes what no event would report, then the rest ends without a wake-up.
  const struct {
    const char* step;
    std::function<void()> change;
    bool looks;
  } steps[] = {
      {"nothing changed", [] {}, false},
      {"a move of a frame is for the watches to report", [&] { desk.edit(neighbour, [](auto& w) { w.frame.y += 5; }); },
       false},
      {"a title of the program's own window", [&] { desk.edit(mine, [](auto& w) { w.title = "Selvanite 2"; }); },
       false},
      {"a title that makes a table", [&] { desk.edit(neighbour, [](auto& w) { w.title = "Winamax Lyon"; }); }, true},
      {"minimised by its state alone", [&] { desk.edit(neighbour, [](auto& w) { w.minimised = true; }); }, true},
      {"kept on top",
       [&] {
         desk.edit(neighbour, [](auto& w) {
           w.minimised = false;
           w.topmost = true;
         });
       },
       true},
      {"the table's own title", [&] { desk.edit(table, [](auto& w) { w.title = "Winamax Nice"; }); }, true},
      {"a window closed", [&] { desk.close(neighbour); }, true},
      {"a table dragged and followed from its events alone",
       [&] {
         desktop::DesktopEvent event;
         event.kind = desktop::EventKind::restacked;
         event.window = table;
         event.frame = Rect{120, 50, 1000, 702};
         ASSERT_TRUE(tracker.follow_frames(app, desk, {event}));
       },
       true},
      {"a hidden table's state", [&] { desk.edit(table, [](auto& w) { w.minimised = true; }); }, true},
      {"a hidden table that stayed hidden", [] {}, false},
  };
  for (int i = 0; i < hud_out_tick; ++i) tick();
  // The same windows are followed where the desktop reports their changes.
  EXPECT_TRUE(tracker.follows_titles());
  EXPECT_EQ(desk.followed(), (std::vector<WindowId>{neighbour, table}));
  for (const auto& step : steps) {
    tick();
    ASSERT_TRUE(tracker.at_rest()) << step.step;
    step.change();
    tracker.check_unheard(desk);
    EXPECT_EQ(tracker.at_rest(), !step.looks) << step.step;
  }
}

TEST_F(Tracking, ATitleThatMakesATableInTheMarginIsFollowedAfterARest) {
  const WindowId neighbour = open_in_margin("Notes");
  desk.restack({neighbour, table, overlay});
  tick();
  EXPECT_EQ(desk.stacking(), (std::vector<WindowId>{neighbour, overlay, table}));
  desk.edit(neighbour, [](desktop::MemoryWindow& w) { w.title = "Winamax Lyon"; });
  tracker.check_unheard(desk);
  tracker.tick(app, desk);
  EXPECT_EQ(desk.stacking(), (std::vector<WindowId>{overlay, neighbour, table}));
}

TEST_F(Tracking, WindowsThatGoBetweenTwoCallsAreSkipped) {
  (void)core->window_op(label, shell::WindowOp::Destroy);
  tick();
  EXPECT_TRUE(core->emitted().empty());
  EXPECT_FALSE(record().rect) << "a window the shell no longer knows is left alone";
  lock_hud(app)->overlays.clear();
  tracker.tick(app, desk);
  EXPECT_TRUE(desk.requests().empty());
}

}  // namespace
}  // namespace selvanite::hud
