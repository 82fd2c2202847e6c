#include <gtest/gtest.h>

#include <thread>

#include "desktop/memory.h"

namespace desktop {
namespace {

using Kind = MemoryRequest::Kind;

MemoryWindow table(const std::string& title, Rect frame = {0, 0, 800, 600}) {
  MemoryWindow w;
  w.title = title;
  w.executable = "C:\\Program Files\\PokerStars\\PokerStars.exe";
  w.process = 4242;
  w.frame = frame;
  return w;
}

std::vector<WindowId> ids(const std::vector<WindowInfo>& windows) {
  std::vector<WindowId> out;
  out.reserve(windows.size());
  for (const WindowInfo& w : windows) {
    out.push_back(w.id);
  }
  return out;
}

TEST(MemoryDesktop, ListsWindowsFrontToBackWithTheirFacts) {
  MemoryDesktop d;
  const WindowId a = d.open(table("PokerStars - Table A", {10, 20, 800, 600}));
  MemoryWindow dialog = table("", {5, 5, 100, 100});
  dialog.owner = a;
  dialog.visible = false;
  const WindowId b = d.open(dialog);
  MemoryWindow on_top = table("Always", {0, 0, 50, 50});
  on_top.topmost = true;
  const WindowId t = d.open(on_top);
  const WindowId c = d.open(table("Bad \xff title"));

  const std::vector<WindowInfo> all = d.windows();
  ASSERT_EQ(ids(all), (std::vector<WindowId>{t, c, b, a})) << "a topmost window stays in front of newer ones";
  EXPECT_EQ(all[3].title, "PokerStars - Table A");
  EXPECT_EQ(all[3].frame, (Rect{10, 20, 800, 600}));
  EXPECT_EQ(all[3].process, 4242);
  EXPECT_EQ(all[3].executable, "C:\\Program Files\\PokerStars\\PokerStars.exe");
  EXPECT_EQ(all[2].title, std::nullopt) << "an empty title reads as none";
  EXPECT_EQ(all[2].owner, a);
  EXPECT_FALSE(all[2].visible);
  EXPECT_TRUE(all[0].topmost);
  EXPECT_EQ(all[1].title, "Bad \xef\xbf\xbd title");
  EXPECT_EQ(d.window(a), all[3]);
  EXPECT_EQ(d.title(c), all[1].title);
}

TEST(MemoryDesktop, ReadsOnlyTheFactsAskedFor) {
  MemoryDesktop d;
  MemoryWindow w = table("PokerStars - T", {1, 2, 3, 4});
  w.owner = 0x99;
  w.maximised = true;
  const WindowId id = d.open(w);
  const WindowInfo all = *d.window(id);
  const struct {
    Facts facts;
    bool title, owner, state, frame, process;
  } cases[] = {
      {Facts::title, true, false, false, false, false},
      {Facts::owner, false, true, false, false, false},
      {Facts::state, false, false, true, false, false},
      {Facts::frame, false, false, true, true, false},
      {Facts::process, false, false, false, false, true},
      {Facts::title | Facts::process, true, false, false, false, true},
      {Facts::all, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    const auto listed = d.windows(c.facts);
    ASSERT_EQ(listed.size(), 1u);
    const WindowInfo& got = listed[0];
    const auto label = static_cast<unsigned>(c.facts);
    EXPECT_EQ(got.id, id) << label;
    EXPECT_EQ(got.title, c.title ? all.title : std::nullopt) << label;
    EXPECT_EQ(got.owner, c.owner ? all.owner : no_window) << label;
    EXPECT_EQ(got.visible, c.state && all.visible) << label;
    EXPECT_EQ(got.maximised, c.state && all.maximised) << label;
    EXPECT_EQ(got.frame, c.frame ? all.frame : Rect{}) << label;
    EXPECT_EQ(got.executable, c.process ? all.executable : "") << label;
    EXPECT_EQ(got.process, c.process ? all.process : 0) << label;
    EXPECT_EQ(d.facts_of(std::vector<WindowId>{id}, c.facts).front(), got) << label;
  }
}

TEST(MemoryDesktop, FactsOfChosenWindowsKeepTheirOrderAndMarkTheGone) {
  MemoryDesktop d;
  const WindowId a = d.open(table("A", {0, 0, 10, 10}));
  const WindowId b = d.open(table("B", {5, 5, 20, 20}));
  const std::vector<WindowId> asked{a, 0xdead, b};
  const auto facts = d.facts_of(asked, Facts::frame);
  ASSERT_EQ(facts.size(), 3u);
  EXPECT_EQ(facts[0]->frame, (Rect{0, 0, 10, 10}));
  EXPECT_EQ(facts[1], std::nullopt);
  EXPECT_EQ(facts[2]->frame, (Rect{5, 5, 20, 20}));
  EXPECT_EQ(facts[2]->title, std::nullopt) << "not asked for";
}

TEST(MemoryDesktop, MinimisedWindowsReportTheWindowsPlaceholderFrame) {
  MemoryDesktop d;
  MemoryWindow w = table("T", {100, 100, 640, 480});
  w.decorations = Insets{1, 1, 20, 1};
  w.minimised = true;
  const WindowId id = d.open(w);
  EXPECT_EQ(d.frame(id), minimised_frame);
  EXPECT_EQ(d.client_rect(id), std::nullopt);
  EXPECT_EQ(d.window_at({150, 150}), no_window) << "a minimised window is under no point";
  d.edit(id, [](MemoryWindow& m) { m.minimised = false; });
  EXPECT_EQ(d.frame(id), (Rect{100, 100, 640, 480}));
  EXPECT_EQ(d.client_rect(id), (Rect{101, 120, 638, 459}));
}

TEST(MemoryDesktop, MoveResizeRestoresAndPlacesWithoutStackingOrFocus) {
  struct Case {
    const char* name;
    bool minimised;
    bool maximised;
    bool refuses;
  };
  const Case cases[] = {
      {"normal", false, false, false},
      {"minimised", true, false, false},
      {"maximised", false, true, false},
      {"refusing", true, true, true},
  };
  for (const Case& c : cases) {
    MemoryDesktop d;
    MemoryWindow w = table("T", {0, 0, 400, 300});
    w.minimised = c.minimised;
    w.maximised = c.maximised;
    w.refuses_move = c.refuses;
    const WindowId moved = d.open(w);
    const WindowId front = d.open(table("Front"));
    d.set_foreground(front);
    const Rect target{640, 0, 640, 480};

    EXPECT_EQ(d.move_resize(moved, target), !c.refuses) << c.name;
    const auto after = d.peek(moved);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->frame, (c.refuses ? Rect{0, 0, 400, 300} : target)) << c.name;
    EXPECT_EQ(after->minimised, c.refuses && c.minimised) << c.name;
    EXPECT_EQ(after->maximised, c.refuses && c.maximised) << c.name;
    EXPECT_EQ(d.stacking(), (std::vector<WindowId>{front, moved})) << c.name;
    EXPECT_EQ(d.foreground(), front) << c.name;
    const MemoryRequest request{Kind::move_resize, moved, target, no_window, MouseMessage::move, {}, !c.refuses};
    EXPECT_EQ(d.requests(), std::vector<MemoryRequest>{request}) << c.name;
  }
}

TEST(MemoryDesktop, MovesAndSettlesAppliedOnesAndLeavesLateOnesPending) {
  MemoryDesktop d;
  const WindowId quick = d.open(table("Quick", {0, 0, 400, 300}));
  MemoryWindow late = table("Late", {0, 0, 400, 300});
  late.moves_late = true;
  const WindowId slow = d.open(late);
  MemoryWindow refusing = table("Refusing", {0, 0, 400, 300});
  refusing.refuses_move = true;
  const WindowId stuck = d.open(refusing);
  const Rect target{640, 0, 640, 480};
  const std::vector<MoveRequest> moves{{quick, target}, {slow, target}, {stuck, target}, {0xdead, target}};

  EXPECT_EQ(d.move_and_settle(moves, std::chrono::milliseconds(500)),
            (std::vector<MoveOutcome>{MoveOutcome::applied, MoveOutcome::pending, MoveOutcome::refused,
                                      MoveOutcome::refused}));
  EXPECT_EQ(d.peek(quick)->frame, target);
  EXPECT_EQ(d.peek(slow)->frame, (Rect{0, 0, 400, 300})) << "the window manager has not got to it";
  d.apply_late_moves();
  EXPECT_EQ(d.peek(slow)->frame, target);
  // Without a wait nothing is known to have been applied.
  EXPECT_EQ(d.move_and_settle(std::span(moves).first(1), std::chrono::milliseconds(0)),
            std::vector<MoveOutcome>{MoveOutcome::pending});
}

TEST(MemoryDesktop, RaiseInsertAfterAndFocusChangeTheStackingAsWindowsDoes) {
  MemoryDesktop d;
  const WindowId a = d.open(table("A"));
  const WindowId b = d.open(table("B"));
  const WindowId c = d.open(table("C"));
  MemoryWindow stubborn = table("D");
  stubborn.refuses_focus = true;
  const WindowId s = d.open(stubborn);
  d.set_foreground(s);
  ASSERT_EQ(d.stacking(), (std::vector<WindowId>{s, c, b, a}));

  EXPECT_TRUE(d.raise_no_focus(a));
  EXPECT_EQ(d.stacking(), (std::vector<WindowId>{a, s, c, b}));
  EXPECT_EQ(d.foreground(), s) << "raising gives no keyboard";

  // The front window drops to just behind the rearmost one.
  EXPECT_TRUE(d.insert_after(a, b));
  EXPECT_EQ(d.stacking(), (std::vector<WindowId>{s, c, b, a}));
  EXPECT_TRUE(d.insert_after(b, s));
  EXPECT_EQ(d.stacking(), (std::vector<WindowId>{s, b, c, a}));
  EXPECT_FALSE(d.insert_after(b, b));
  EXPECT_FALSE(d.insert_after(b, 0xdead));

  d.edit(a, [](MemoryWindow& w) { w.minimised = true; });
  EXPECT_TRUE(d.focus(a));
  EXPECT_EQ(d.foreground(), a);
  EXPECT_EQ(d.stacking().front(), a);
  EXPECT_FALSE(d.peek(a)->minimised) << "focus restores a minimised window";

  EXPECT_FALSE(d.focus(s));
  EXPECT_EQ(d.foreground(), a) << "a refusal changes nothing";
  EXPECT_EQ(d.requests().back(), (MemoryRequest{Kind::focus, s, {}, no_window, MouseMessage::move, {}, false}));
}

TEST(MemoryDesktop, UnmanagedWindowsStackWithTheOthersAndAreShownOnlyWhenViewable) {
  MemoryDesktop d;
  const WindowId low = d.open(table("Low", {0, 0, 400, 300}));
  const WindowId high = d.open(table("High", {100, 0, 400, 300}));
  MemoryWindow overlay = table("", {-50, -50, 500, 400});
  overlay.unmanaged = true;
  const WindowId o = d.open(overlay);
  EXPECT_EQ(ids(d.windows()), (std::vector<WindowId>{high, low})) << "the listing leaves unmanaged windows out";
  const auto order = d.stacking_order();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], (StackedWindow{o, o, true, true}));
  EXPECT_EQ(order[2], (StackedWindow{low, low, false, true}));

  EXPECT_TRUE(d.restack_above(o, low));
  EXPECT_EQ(d.stacking(), (std::vector<WindowId>{high, o, low}));
  EXPECT_FALSE(d.restack_above(o, o));
  EXPECT_EQ(d.requests().back(), (MemoryRequest{Kind::restack_above, o, {}, o, MouseMessage::move, {}, false}));

  d.edit(low, [](MemoryWindow& w) { w.minimised = true; });
  d.edit(high, [](MemoryWindow& w) { w.other_desktop = true; });
  const std::vector<WindowId> asked{low, high, o, 0x999};
  EXPECT_EQ(d.shown_client_rects(asked),
            (std::vector<std::optional<Rect>>{std::nullopt, std::nullopt, Rect{-50, -50, 500, 400}, std::nullopt}));
  EXPECT_FALSE(d.stacking_order()[0].viewable);
  EXPECT_TRUE(d.window(high)->visible) << "a window on another desktop stays visible";
}

TEST(MemoryDesktop, WindowAtIsTheFrontVisibleWindowThere) {
  MemoryDesktop d;
  const WindowId back = d.open(table("Back", {0, 0, 1000, 1000}));
  const WindowId front = d.open(table("Front", {100, 100, 200, 200}));
  MemoryWindow hidden = table("Hidden", {0, 0, 1920, 1080});
  hidden.visible = false;
  d.open(hidden);
  const struct {
    Point p;
    WindowId window;
  } cases[] = {
      {{150, 150}, front}, {{100, 100}, front}, {{300, 300}, back}, {{50, 50}, back}, {{1500, 50}, no_window},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.window_at(c.p), c.window) << c.p.x << "," << c.p.y;
  }
}

TEST(MemoryDesktop, RootOwnerFollowsOwnersAndSurvivesCycles) {
  MemoryDesktop d;
  const WindowId top = d.open(table("Top"));
  MemoryWindow child = table("Child");
  child.owner = top;
  const WindowId middle = d.open(child);
  child.owner = middle;
  const WindowId leaf = d.open(child);
  EXPECT_EQ(d.root_owner(leaf), top);
  EXPECT_EQ(d.root_owner(top), top);
  EXPECT_EQ(d.root_owner(0xdead), no_window);

  const WindowId x = d.open(table("X"));
  const WindowId y = d.open(table("Y"));
  EXPECT_TRUE(d.set_owner(x, y));
  EXPECT_TRUE(d.set_owner(y, x));
  const WindowId root = d.root_owner(x);
  EXPECT_TRUE(root == x || root == y);
}

TEST(MemoryDesktop, AWindowVanishesBetweenCalls) {
  MemoryDesktop d;
  const WindowId w = d.open(table("Going"));
  d.vanish_after(w, 1);
  ASSERT_EQ(d.windows().size(), 1u) << "the first read still sees it";
  EXPECT_EQ(d.frame(w), std::nullopt);
  EXPECT_EQ(d.title(w), std::nullopt);
  EXPECT_EQ(d.executable(w), "");
  EXPECT_EQ(d.owner(w), no_window);
  EXPECT_FALSE(d.exists(w));
  EXPECT_FALSE(d.move_resize(w, {0, 0, 10, 10}));
  EXPECT_FALSE(d.focus(w));
  EXPECT_FALSE(d.raise_no_focus(w));
  EXPECT_FALSE(d.post_mouse(w, MouseMessage::left_down, {1, 1}).has_value());
  EXPECT_TRUE(d.windows().empty());
}

TEST(MemoryDesktop, PixelsAreTheLastPaintOrBlack) {
  MemoryDesktop d;
  d.paint({0, 0, 100, 100}, 0x112233);
  d.paint({50, 50, 10, 10}, 0xff0000);
  const auto pixels = d.read_pixels({49, 49, 2, 2});
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ(pixels->rgb, (std::vector<std::uint32_t>{0x112233, 0x112233, 0x112233, 0xff0000}));
  EXPECT_EQ(pixels->at(1, 1), 0xff0000u);
  EXPECT_EQ(d.read_pixels({200, 200, 1, 1})->at(0, 0), 0u);
  for (const Rect bad : {Rect{1919, 0, 2, 1}, Rect{-1, 0, 1, 1}, Rect{0, 0, 0, 1}, Rect{0, 1080, 1, 1}}) {
    EXPECT_FALSE(d.read_pixels(bad).has_value()) << bad.x << "," << bad.y;
  }
}

TEST(MemoryDesktop, EventsArriveOnlyForWatchedKinds) {
  MemoryDesktop d;
  const DesktopEvent flash{EventKind::flash, 7, 0, false, {}, false, 0, 0, {}};
  const DesktopEvent click{EventKind::button, no_window, 1, true, {5, 6}, true, 0, 0, {}};
  d.inject(flash);
  d.inject(click);
  EXPECT_FALSE(d.wait_for_events(std::chrono::milliseconds(100)));
  EXPECT_TRUE(d.take_events().empty());
  ASSERT_TRUE(d.watch(Watch::flashes).has_value());
  EXPECT_TRUE(d.wait_for_events(std::chrono::milliseconds(100)));
  EXPECT_EQ(d.take_events(), (std::vector<DesktopEvent>{flash}));
  ASSERT_TRUE(d.watch(Watch::flashes | Watch::input).has_value());
  EXPECT_EQ(d.take_events(), (std::vector<DesktopEvent>{click}));
  EXPECT_TRUE(d.take_events().empty());

  d.refuse_watch("no hooks here");
  const auto refused = d.watch(Watch::move_size);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "no hooks here");
}

TEST(MemoryDesktop, PostedMouseMessagesAreRecorded) {
  MemoryDesktop d;
  const WindowId w = d.open(table("T"));
  ASSERT_TRUE(d.post_mouse(w, MouseMessage::left_down, {10, 20}).has_value());
  EXPECT_EQ(d.requests().back(),
            (MemoryRequest{Kind::post_mouse, w, {}, no_window, MouseMessage::left_down, {10, 20}, true}));
}

TEST(MemoryDesktop, ThreadsMayShareIt) {
  MemoryDesktop d;
  const WindowId w = d.open(table("T"));
  std::thread mover([&] {
    for (int i = 0; i < 2000; ++i) {
      d.move_resize(w, {i, i, 100, 100});
    }
  });
  for (int i = 0; i < 2000; ++i) {
    const auto frame = d.frame(w);
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->x, frame->y);
  }
  mover.join();
  EXPECT_EQ(d.frame(w), (Rect{1999, 1999, 100, 100}));
}

}  // namespace
}  // namespace desktop
