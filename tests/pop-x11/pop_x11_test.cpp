// The program's pop, input guard and hotkeys on a real X server (Xvfb + openbox, two monitors)
// with fake Winamax tables, driven through the page bridge and the player's hand (XTest), and
// read from outside: the stacking order, the active window, what reaches each table window, the
// program's log lines and which keys another client can grab.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/outside.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "tools/fake_table_client.h"

namespace {

using namespace std::chrono_literals;
using desktop::Point;
using desktop::Rect;
using nlohmann::json;
using selv_test::WebDriver;
using selv_test::XEnvironment;
using x11_testing::Outside;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

std::string hex(std::uint64_t id) {
  std::ostringstream out;
  out << "0x" << std::hex << id;
  return out.str();
}

Point middle(Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

std::size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<std::size_t>(std::ranges::count_if(lines, [&](const auto& l) { return l.starts_with(prefix); }));
}

class PopX11 : public ::testing::Test {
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
  }

  // Starts the program with its main window minimised, so that it covers no table.
  void start(const std::string& program) {
    driver = std::make_unique<WebDriver>(home.environment(XEnvironment::session().display()), log_path());
    driver->start_session(program, {"--automation", "--minimized"});
  }

  json answer(const std::string& command, const json& args = json::object()) {
    const json reply = driver->invoke(command, args);
    EXPECT_TRUE(reply.contains("answer")) << command << ": " << reply.dump();
    return reply.value("answer", json());
  }

  // A table window whose frame stands at `at`.
  std::uint64_t open(const std::string& name, const std::string& title, Rect at) {
    const std::uint64_t id = client->open(name, at.width, at.height, title);
    EXPECT_NE(id, 0u) << name;
    client->send("move " + name + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
                 std::to_string(at.width) + " " + std::to_string(at.height));
    EXPECT_TRUE(eventually([&] {
      const auto frame = hand->frame_of(id);
      return frame && frame->x == at.x && frame->y == at.y;
    })) << name;
    return id;
  }

  bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    return XEnvironment::session().wait_until(done, timeout);
  }

  // Whether a's frame stands above b's in the stacking order.
  bool above(std::uint64_t a, std::uint64_t b) {
    const auto tops = hand->mapped_top_levels();
    const auto at_a = std::ranges::find(tops, hand->top_level_of(a));
    const auto at_b = std::ranges::find(tops, hand->top_level_of(b));
    return at_a != tops.end() && at_b != tops.end() && at_a < at_b;
  }

  void tap(const char* key) {
    hand->key(key, true);
    hand->key(key, false);
  }
  void click() {
    hand->button(1, true);
    hand->button(1, false);
  }

  [[nodiscard]] std::filesystem::path log_path() const { return home.root() / "webdriver.log"; }
  // The program writes its log lines to the driver's log.
  [[nodiscard]] std::string log_text() const {
    std::ifstream in(log_path());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  [[nodiscard]] std::size_t occurrences(const std::string& text) const {
    const std::string all = log_text();
    std::size_t found = 0;
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++found;
    return found;
  }
  bool logged(const std::string& line, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (log_text().find(line) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // A poll of a command's answer until it holds.
  bool answers(const std::string& command, const std::function<bool(const json&)>& done,
               std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done(answer(command))) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  // Table A has the keyboard and stands over table B, which then asks for the player: B comes
  // on top while A keeps the keyboard. A key and a click at B in the next moment, and later.
  void flagged_table_under_the_focused_one(bool xtest_is_player);

  selv_test::TempHome home;
  std::unique_ptr<Outside> hand;
  std::unique_ptr<tools::FakeTableClient> client;
  std::unique_ptr<WebDriver> driver;
};

void PopX11::flagged_table_under_the_focused_one(bool xtest_is_player) {
  ASSERT_EQ(answer("tables_grid", {{"grid", {{"pop", true}}}})["grid"]["pop"], true);
  const std::uint64_t b = open("b", "Winamax Lyon 2", {100, 100, 640, 480});
  const std::uint64_t a = open("a", "Winamax Lyon 1", {300, 200, 640, 480});
  // The player clicks A's title bar (right of B): A comes on top with the keyboard.
  const Rect a_frame = *hand->frame_of(a);
  hand->move_pointer({a_frame.x + a_frame.width - 120, a_frame.y + 6});
  click();
  ASSERT_TRUE(eventually([&] { return hand->active_window() == a && above(a, b); }));
  // The pointer rests where the two overlap, then nothing moves for a while: no recent input,
  // and whatever the focus change armed has grown old.
  const Point overlap{500, 400};
  hand->move_pointer(overlap);
  std::this_thread::sleep_for(700ms);
  ASSERT_TRUE(client->sync());
  const std::size_t lines_before = client->lines().size();

  client->send("urgent b on");
  ASSERT_TRUE(eventually([&] { return above(b, a); }, 5s)) << "B comes on top";
  const auto raised = std::chrono::steady_clock::now();
  EXPECT_EQ(hand->active_window(), a) << "without the keyboard";
  // Meant for A a moment ago: a key (x) and a click.
  tap("x");
  click();
  const auto sent = std::chrono::steady_clock::now() - raised;
  // Half a second on, the same again (y): they reach their windows.
  std::this_thread::sleep_until(raised + 700ms);
  tap("y");
  click();
  // The later click's release is the last to come.
  const std::string later_release = "button b release 1 ";
  EXPECT_TRUE(client->expect(later_release));
  if (!xtest_is_player) {
    EXPECT_TRUE(client->expect(later_release));
  }
  ASSERT_TRUE(client->sync());
  const std::vector<std::string> all = client->lines();
  const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(lines_before), all.end());
  SCOPED_TRACE("the first key and click came " +
               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(sent).count()) +
               " ms after B was seen on top");

  std::string seen;
  for (const auto& line : lines) seen += line + "\n";
  SCOPED_TRACE("the tables saw:\n" + seen);
  constexpr const char* x_keycode = "53 ";
  constexpr const char* y_keycode = "29 ";
  // The later key goes to the window with the keyboard: still A, unless the first click reached
  // B, which then took the keyboard.
  const std::string later_key = std::string(xtest_is_player ? "key a press " : "key b press ") + y_keycode;
  EXPECT_EQ(count_prefix(lines, later_key), 1u);
  EXPECT_EQ(count_prefix(lines, std::string("key b press ") + x_keycode), 0u);
  EXPECT_EQ(count_prefix(lines, std::string("key a release ") + x_keycode), 1u) << "a key's release always passes";
  if (xtest_is_player) {
    EXPECT_EQ(count_prefix(lines, std::string("key a press ") + x_keycode), 0u);
    EXPECT_EQ(count_prefix(lines, "button b press 1 "), 1u) << "only the later click";
    EXPECT_EQ(count_prefix(lines, "button b release 1 "), 1u) << "the dropped press takes its release along";
    EXPECT_TRUE(logged("[selvanite] pop: table " + hex(b) + " waits on the player (0 before it)"));
    EXPECT_TRUE(logged("[selvanite] guard: key 0x58 dropped, table " + hex(b) + " just came under the player"));
    EXPECT_TRUE(logged("[selvanite] guard: click dropped, table " + hex(b) + " just came under the player"));
  } else {
    // Software's input, as the shipped program takes XTest: nothing is dropped.
    EXPECT_EQ(count_prefix(lines, std::string("key a press ") + x_keycode), 1u);
    EXPECT_EQ(count_prefix(lines, "button b press 1 "), 2u);
    EXPECT_EQ(count_prefix(lines, "button b release 1 "), 2u);
    EXPECT_EQ(log_text().find("guard: "), std::string::npos);
  }
  // Nothing is left held: another client can grab the keyboard and the pointer.
  EXPECT_TRUE(eventually([&] { return hand->can_grab_keyboard_and_pointer(); }, 3s));
}

TEST_F(PopX11, AFlaggedTableComesUpAndStrayInputForTheTableBelowMissesIt) {
  start(SELV_XTEST_PLAYER_PROGRAM);
  flagged_table_under_the_focused_one(true);
}

TEST_F(PopX11, TheShippedProgramTakesXtestInputForSoftwaresAndDropsNone) {
  start(SELV_PROGRAM);
  flagged_table_under_the_focused_one(false);
}

// A registered accelerator (grabbed on the root window, above the guard's grabs) obeys the guard
// as a key does: Fold pressed in the moment after a table came up under the pointer presses
// nothing and is logged as dropped; pressed later, it presses the table's Fold button.
TEST_F(PopX11, ARegisteredAcceleratorAimedAtATableThatJustCameUpPressesNothing) {
  start(SELV_XTEST_PLAYER_PROGRAM);
  const json rows = answer("set_hotkeys", {{"keys", {{"fold", "Ctrl+Alt+KeyF"}}}});
  const auto fold = std::ranges::find_if(rows, [](const json& row) { return row["action"] == "fold"; });
  ASSERT_NE(fold, rows.end());
  ASSERT_EQ((*fold)["error"], nullptr);
  EXPECT_EQ(log_text().find("hotkey fold = Ctrl+Alt+KeyF refused"), std::string::npos) << "registered";
  ASSERT_EQ(answer("tables_grid", {{"grid", {{"pop", true}}}})["grid"]["pop"], true);
  const std::uint64_t b = open("b", "Winamax Lyon 2", {100, 100, 640, 480});
  const std::uint64_t a = open("a", "Winamax Lyon 1", {300, 200, 640, 480});
  client->send("paint b ff0000");  // red: the player's turn, as the presser reads it
  const Rect a_frame = *hand->frame_of(a);
  hand->move_pointer({a_frame.x + a_frame.width - 120, a_frame.y + 6});
  click();
  ASSERT_TRUE(eventually([&] { return hand->active_window() == a && above(a, b); }));
  // The pointer rests where the two overlap; nothing moves until what the click armed is old.
  hand->move_pointer({500, 400});
  std::this_thread::sleep_for(700ms);
  ASSERT_TRUE(client->sync());
  const std::size_t lines_before = client->lines().size();
  const auto fold_key = [&] {
    hand->key("Control_L", true);
    hand->key("Alt_L", true);
    tap("f");
    hand->key("Alt_L", false);
    hand->key("Control_L", false);
  };

  client->send("urgent b on");
  ASSERT_TRUE(eventually([&] { return above(b, a); }, 5s)) << "B comes up under the pointer";
  const auto raised = std::chrono::steady_clock::now();
  const std::string dropped = "[selvanite] guard: key 0x46 dropped, table " + hex(b) + " just came under the player";
  for (const auto after : {0ms, 150ms, 300ms}) {
    std::this_thread::sleep_until(raised + after);
    const std::size_t before = occurrences(dropped);
    fold_key();
    const auto sent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - raised);
    EXPECT_TRUE(eventually([&] { return occurrences(dropped) == before + 1; }, 3s))
        << "Fold " << sent.count() << " ms after B was seen up";
  }
  EXPECT_EQ(occurrences("Fold pressed on table"), 0u);

  std::this_thread::sleep_until(raised + 800ms);
  fold_key();
  EXPECT_TRUE(logged("[selvanite] Fold pressed on table " + hex(b) + " at (")) << log_text();
  EXPECT_TRUE(client->expect("button b press 1 "));
  ASSERT_TRUE(client->sync());
  const std::vector<std::string> all = client->lines();
  const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(lines_before), all.end());
  EXPECT_EQ(count_prefix(lines, "button b press 1 "), 1u) << "the last Fold only";
  EXPECT_EQ(count_prefix(lines, "key b press "), 0u) << "the keys went to no table";
}

// A held hotkey runs again with every auto-repeat of its key, on both paths: a registered
// accelerator (F9) and one that the window manager holds, read from the raw keys (Ctrl+Alt+Right,
// openbox's). Each run of mark queues a hand mark.
TEST_F(PopX11, AHeldHotkeyRunsWithEveryRepeatOnBothPaths) {
  start(SELV_XTEST_PLAYER_PROGRAM);
  // One desktop: openbox's own Ctrl+Alt+Right (the next desktop) then changes nothing.
  hand->set_desktop_count(1);
  ASSERT_TRUE(eventually([&] { return hand->desktop_count() == 1; }));
  answer("set_session", {{"token", "token-of-the-test"}});
  struct Case {
    const char* name;
    const char* accelerator;
    std::vector<const char*> keys;  // modifiers first, the key last
  };
  const Case cases[] = {
      {"registered", "F9", {"F9"}},
      {"read from the raw keys", "Ctrl+Alt+ArrowRight", {"Control_L", "Alt_L", "Right"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer("set_hotkeys", {{"keys", {{"mark", c.accelerator}, {"next_slot", ""}}}});
    const int before = answer("status")["marks_pending"].get<int>();
    for (const char* key : c.keys) hand->key(key, true);
    // Held 2 s: the keyboard's 660 ms delay, then a repeat each 40 ms (some 34 key-downs).
    std::this_thread::sleep_for(2s);
    for (auto key = c.keys.rbegin(); key != c.keys.rend(); ++key) hand->key(*key, false);
    EXPECT_TRUE(answers("status", [&](const json& status) {
      return status["marks_pending"].get<int>() >= before + 10;
    })) << answer("status").dump();
  }
  EXPECT_NE(log_text().find("hotkey mark = Ctrl+Alt+ArrowRight refused by the window system"), std::string::npos);
}

// A table that flashed while pop was off is no waiting table once pop is switched on: a flash
// counts when it comes while pop is on. A fresh flash afterwards proves that the pop looks.
TEST_F(PopX11, SwitchingPopOnRaisesNoOldFlash) {
  start(SELV_XTEST_PLAYER_PROGRAM);
  ASSERT_EQ(answer("tables_grid", {{"grid", {{"pop", false}}}})["grid"]["pop"], false);
  const std::uint64_t old = open("old", "Winamax Lyon 6", {100, 100, 640, 480});
  const std::uint64_t front = open("front", "Winamax Lyon 7", {300, 200, 640, 480});
  const std::uint64_t fresh = open("fresh", "Winamax Lyon 8", {1000, 100, 640, 480});
  const std::uint64_t cover = open("cover", "Winamax Lyon 9", {1200, 300, 640, 480});
  // The player clicks the front table's title bar (right of the old one): it has the keyboard.
  // The table opened last took the keyboard by itself, and for half a second the guard may hold
  // clicks: the player clicks again while it has not.
  const Rect front_frame = *hand->frame_of(front);
  hand->move_pointer({front_frame.x + front_frame.width - 120, front_frame.y + 6});
  bool clicked = false;
  for (int tries = 0; tries < 5 && !clicked; ++tries) {
    click();
    clicked = eventually([&] { return hand->active_window() == front; }, 2s);
  }
  ASSERT_TRUE(clicked) << "active " << hex(hand->active_window()) << ", front " << hex(front);
  ASSERT_TRUE(eventually([&] { return above(front, old) && above(cover, fresh); }));

  client->send("urgent old on");
  ASSERT_TRUE(client->sync());
  ASSERT_EQ(answer("tables_grid", {{"grid", {{"pop", true}}}})["grid"]["pop"], true);
  // A fresh flash, until the pop (which begins to watch when switched on) has seen one.
  bool raised = false;
  for (int tries = 0; tries < 10 && !raised; ++tries) {
    client->send("urgent fresh off");
    ASSERT_TRUE(client->sync());
    std::this_thread::sleep_for(300ms);  // the flag down long enough to be seen down
    client->send("urgent fresh on");
    raised = eventually([&] { return above(fresh, cover); }, 1500ms);
  }
  ASSERT_TRUE(raised) << "a flash while pop is on brings its table up";
  EXPECT_TRUE(logged("[selvanite] pop: table " + hex(fresh) + " waits on the player (0 before it)"));
  EXPECT_EQ(log_text().find("pop: table " + hex(old)), std::string::npos);
  EXPECT_TRUE(above(front, old)) << "the old flash stays under the table in use";
  EXPECT_EQ(hand->active_window(), front);
}

TEST_F(PopX11, HotkeysMarkPressStepAndPause) {
  start(SELV_XTEST_PLAYER_PROGRAM);
  // One desktop: openbox's own Ctrl+Alt+ArrowRight (the next desktop) then changes nothing.
  hand->set_desktop_count(1);
  ASSERT_TRUE(eventually([&] { return hand->desktop_count() == 1; }));
  answer("tables_grid", {{"grid", {{"cells", {{"LEFT", 6}, {"RIGHT", 6}}}}}});

  {
    SCOPED_TRACE("while paused another client can grab F9, after resume not");
    EXPECT_FALSE(hand->can_grab_key("F9"));
    answer("hotkeys_pause", {{"on", true}});
    EXPECT_TRUE(hand->can_grab_key("F9"));
    answer("hotkeys_pause", {{"on", false}});
    EXPECT_FALSE(hand->can_grab_key("F9"));
  }
  {
    SCOPED_TRACE("F9 queues a hand mark");
    answer("set_session", {{"token", "token-of-the-test"}});
    ASSERT_EQ(answer("status")["marks_pending"], 0);
    tap("F9");
    EXPECT_TRUE(answers("status", [](const json& status) { return status["marks_pending"] == 1; }));
  }
  {
    SCOPED_TRACE("F8 bound to call presses a waiting (red) table at its Check / Call button");
    const json rows = answer("set_hotkeys", {{"keys", {{"call", "F8"}}}});
    const auto call = std::ranges::find_if(rows, [](const json& row) { return row["action"] == "call"; });
    ASSERT_NE(call, rows.end());
    EXPECT_EQ(*call, json::parse(R"({"action":"call","key":"F8","default":"","error":null})"));

    const std::uint64_t red = open("red", "Winamax Lyon 3", {960, 0, 620, 500});
    const std::uint64_t white = open("white", "Winamax Lyon 4", {1300, 560, 620, 500});
    client->send("paint red ff0000");
    client->send("paint white ffffff");
    ASSERT_TRUE(client->sync());

    // Winamax's Check / Call button: shares (0.5, 0.9586) of a window measured at 853 x 684,
    // whose y shares move with the aspect ratio.
    const Rect frame = *hand->frame_of(red);
    const auto w = static_cast<float>(frame.width);
    const auto h = static_cast<float>(frame.height);
    const float f = ((684.0f / 853.0f) * w) / h;
    const Point button{frame.x + static_cast<int>(std::round(0.5f * w)),
                       frame.y + static_cast<int>(std::round((1.0f - f * (1.0f - 0.9586f)) * h))};
    hand->move_pointer(middle(frame));
    tap("F8");
    const auto press = client->expect("button red press 1 ");
    ASSERT_TRUE(press);
    std::istringstream words(*press);
    std::string word;
    std::vector<std::string> parts;
    while (words >> word) parts.push_back(word);
    // "button red press 1 X Y ROOTX ROOTY send_event=1"
    ASSERT_EQ(parts.size(), 9u) << *press;
    EXPECT_EQ(parts[6] + " " + parts[7], std::to_string(button.x) + " " + std::to_string(button.y)) << *press;
    EXPECT_EQ(parts[8], "send_event=1");
    EXPECT_TRUE(client->expect("button red release 1 "));
    EXPECT_TRUE(logged("[selvanite] Call pressed on table " + hex(red) + " at (" + std::to_string(button.x) + ", " +
                       std::to_string(button.y) + ")"));

    hand->move_pointer(middle(*hand->frame_of(white)));
    tap("F8");
    EXPECT_TRUE(logged("[selvanite] Call: table " + hex(white) + " is not waiting on the player"));
    ASSERT_TRUE(client->sync());
    EXPECT_EQ(count_prefix(client->lines(), "button white "), 0u);
  }
  {
    SCOPED_TRACE("Ctrl+Alt+ArrowRight, which openbox holds, moves the table under the cursor one cell on");
    const json rows = answer("hotkeys");
    const auto next_slot = std::ranges::find_if(rows, [](const json& row) { return row["action"] == "next_slot"; });
    ASSERT_NE(next_slot, rows.end());
    EXPECT_EQ((*next_slot)["error"], nullptr) << "read from the raw keys instead";
    EXPECT_TRUE(logged("[selvanite] hotkey next_slot = Ctrl+Alt+ArrowRight refused by the window system ("));

    // Cells of LEFT: 2 rows of 3 cells of 320 x 540; the table's centre lies in cell 0.
    const std::uint64_t table = open("step", "Winamax Lyon 5", {10, 10, 300, 200});
    hand->move_pointer(middle(*hand->frame_of(table)));
    const Rect cell_1{320, 0, 320, 540};
    const auto stepped = [&] { return cell_1.contains(middle(*hand->frame_of(table))); };
    // The new table took the keyboard by itself: for half a second from when the program saw it,
    // which a loaded machine makes later than this test can tell, the guard keeps keys from it,
    // hotkeys that go through the guard included. A key it keeps is logged and moves nothing, so
    // the keys are pressed again until one is let through.
    const std::string dropped = "[selvanite] guard: key 0x27 dropped, table " + hex(table) + " ";
    for (int press = 0; press < 20 && !stepped(); ++press) {
      const std::size_t dropped_before = occurrences(dropped);
      hand->key("Control_L", true);
      hand->key("Alt_L", true);
      tap("Right");
      hand->key("Alt_L", false);
      hand->key("Control_L", false);
      if (!eventually([&] { return stepped() || occurrences(dropped) > dropped_before; }, 30s)) break;
    }
    EXPECT_TRUE(stepped()) << log_text();
  }
  {
    SCOPED_TRACE("F9 hammered while the bindings are set again and again never hangs");
    std::atomic<bool> stop{false};
    std::thread hammer([&] {
      Outside other(XEnvironment::session().display());
      while (!stop.load()) {
        other.key("F9", true);
        other.key("F9", false);
        std::this_thread::sleep_for(2ms);
      }
    });
    for (int i = 0; i < 20; ++i) {
      const json keys = i % 2 == 0 ? json::object() : json{{"call", "F8"}, {"mark", "F9"}};
      const json reply = driver->invoke("set_hotkeys", {{"keys", keys}});
      EXPECT_TRUE(reply.contains("answer")) << i << ": " << reply.dump();
    }
    stop.store(true);
    hammer.join();
    EXPECT_TRUE(answers("status", [](const json& status) { return status["marks_pending"] > 1; }));
    EXPECT_FALSE(hand->can_grab_key("F9")) << "bound at the end";
  }
}

}  // namespace
