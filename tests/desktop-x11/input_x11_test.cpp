// The X11 desktop's input: every key and button observed, presses held while asked and then
// passed on or dropped, and the desktop letting go by itself. Against Xvfb + openbox, with a fake
// table client that reports what reaches its window and XTest as the player's hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>

#include "desktop/x11.h"
#include "support/x11_desktop_test.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using desktop::DesktopEvent;
using desktop::EventKind;
using desktop::Point;
using desktop::WindowId;

class InputX11 : public selv_test::X11DesktopTest {
 protected:
  void SetUp() override {
    X11DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_desktop->watch(desktop::Watch::input).has_value());
    desktop::count_xtest_as_player(true);
  }
  void TearDown() override {
    (void)m_desktop->hold_input(false);
    desktop::count_xtest_as_player(false);
  }

  // The next input event of this kind (observed, or held when asked; a press unless `down` is
  // false), waiting for it.
  std::optional<DesktopEvent> next(EventKind kind, bool held, bool down = true,
                                   std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      (void)m_desktop->wait_for_events(100ms);
      for (const auto& event : m_desktop->take_events()) {
        m_seen.push_back(event);
      }
      for (auto it = m_seen.begin(); it != m_seen.end(); ++it) {
        if (it->kind == kind && (it->held != 0) == held && it->down == down) {
          const DesktopEvent found = *it;
          m_seen.erase(m_seen.begin(), it + 1);
          return found;
        }
      }
    }
    return std::nullopt;
  }
  void drain() {
    std::this_thread::sleep_for(50ms);
    (void)m_desktop->take_events();
    m_seen.clear();
  }

  std::vector<DesktopEvent> m_seen;
};

TEST_F(InputX11, EveryKeyAndButtonIsObservedWithItsVirtualKey) {
  desktop::count_xtest_as_player(false);
  m_outside->key("a", true);
  auto down = next(EventKind::key, false);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->code, 0x41u);
  EXPECT_TRUE(down->down);
  EXPECT_TRUE(down->injected);  // XTest is software, not the player, by default
  EXPECT_NE(down->time, 0u);
  m_outside->key("a", false);
  auto up = next(EventKind::key, false, false);
  ASSERT_TRUE(up);
  EXPECT_FALSE(up->down);

  desktop::count_xtest_as_player(true);
  for (const auto& [keysym, vk] : std::vector<std::pair<const char*, std::uint32_t>>{
           {"F9", 0x78}, {"Right", 0x27}, {"Control_L", 0xA2}, {"Shift_R", 0xA1}, {"1", 0x31}}) {
    m_outside->key(keysym, true);
    m_outside->key(keysym, false);
    auto key = next(EventKind::key, false);
    ASSERT_TRUE(key) << keysym;
    EXPECT_EQ(key->code, vk) << keysym;
    EXPECT_FALSE(key->injected);
  }
  // Over a window: a right click on the bare desktop opens the window manager's menu, which
  // would then hold the keyboard and the pointer.
  auto c = client();
  const WindowId w = open(*c, "w", "Table");
  const auto frame = *m_desktop->frame(w);
  drain();
  m_outside->move_pointer({frame.x + 21, frame.y + 23});
  m_outside->button(3, true);
  m_outside->button(3, false);
  auto click = next(EventKind::button, false);
  ASSERT_TRUE(click);
  EXPECT_EQ(click->code, 3u);
  EXPECT_EQ(click->at, (Point{frame.x + 21, frame.y + 23}));
}

// The server's auto-repeat makes no raw events: the desktop reports each repeat of a held key
// itself, at the keyboard's pace, and none once the key is up.
TEST_F(InputX11, AHeldKeyIsObservedAgainWithEveryRepeat) {
  // Xvfb's keyboard repeats, as a keyboard does unless the player turned it off.
  m_outside->key("Right", true);
  ASSERT_TRUE(next(EventKind::key, false));
  // The keyboard's default: a delay of 660 ms, then a repeat each 40 ms.
  int repeats = 0;
  while (repeats < 10 && next(EventKind::key, false, true, 2s)) ++repeats;
  m_outside->key("Right", false);
  EXPECT_EQ(repeats, 10);
  ASSERT_TRUE(next(EventKind::key, false, false));
  EXPECT_FALSE(next(EventKind::key, false, true, 300ms)) << "no repeat once the key is up";
}

TEST_F(InputX11, HeldPressesArePassedOnOrDropped) {
  auto c = client();
  const WindowId w = open(*c, "w", "Table");
  ASSERT_TRUE(m_desktop->focus(w));
  ASSERT_TRUE(c->expect("focus w in"));
  const auto frame = *m_desktop->frame(w);
  m_outside->move_pointer({frame.x + 100, frame.y + 100});
  drain();
  ASSERT_TRUE(m_desktop->hold_input(true).has_value());

  // Passed: the window gets the key as if nothing had held it.
  m_outside->key("a", true);
  auto held = next(EventKind::key, true);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->code, 0x41u);
  m_desktop->settle(held->held, true);
  m_outside->key("a", false);
  EXPECT_TRUE(c->expect("key w press 38 "));
  EXPECT_TRUE(c->expect("key w release 38 "));

  // Dropped: the press never arrives, its release does.
  ASSERT_TRUE(m_desktop->hold_input(true).has_value());  // one ask holds for a second
  m_outside->key("b", true);
  held = next(EventKind::key, true);
  ASSERT_TRUE(held);
  m_desktop->settle(held->held, false);
  m_outside->key("b", false);
  EXPECT_TRUE(c->expect("key w release 56 "));

  // A dropped click takes its release with it; the next click passes.
  ASSERT_TRUE(m_desktop->hold_input(true).has_value());  // one ask holds for a second
  m_outside->button(1, true);
  held = next(EventKind::button, true);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->at, (Point{frame.x + 100, frame.y + 100}));
  m_desktop->settle(held->held, false);
  m_outside->button(1, false);
  ASSERT_TRUE(m_desktop->hold_input(true).has_value());  // one ask holds for a second
  m_outside->button(3, true);
  held = next(EventKind::button, true);
  ASSERT_TRUE(held);
  m_desktop->settle(held->held, true);
  m_outside->button(3, false);
  EXPECT_TRUE(c->expect("button w press 3 "));
  EXPECT_TRUE(c->expect("button w release 3 "));
  ASSERT_TRUE(c->sync());
  for (const auto& line : c->lines()) {
    EXPECT_EQ(line.find("key w press 56"), std::string::npos) << line;
    EXPECT_EQ(line.find("button w press 1 "), std::string::npos) << line;
    EXPECT_EQ(line.find("button w release 1 "), std::string::npos) << line;
  }

  // Let go: presses reach the window without being held.
  ASSERT_TRUE(m_desktop->hold_input(false).has_value());
  drain();
  m_outside->key("c", true);
  m_outside->key("c", false);
  EXPECT_TRUE(c->expect("key w press 54 "));
  ASSERT_TRUE(next(EventKind::key, false));
  EXPECT_FALSE(next(EventKind::key, true, true, 300ms).has_value());
}

// A window manager may hold grabs of its own on its frames (mutter does, for its key bindings):
// the server then refuses the guard's grab of every key there. The guard reads that answer and
// holds the keys at that table all the same, by grabs that the server grants.
TEST_F(InputX11, KeysAreHeldWhereAnotherClientsGrabRefusesTheGuards) {
  auto c = client();
  const WindowId w = open(*c, "w", "Table");
  ASSERT_TRUE(m_desktop->focus(w));
  ASSERT_TRUE(c->expect("focus w in"));
  // Another client holds F12 with any modifier on the table's frame, for the core keyboard.
  Display* other = XOpenDisplay(session().display().c_str());
  ASSERT_NE(other, nullptr);
  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
  XISetMask(bits.data(), XI_KeyPress);
  XIEventMask mask{3, static_cast<int>(bits.size()), bits.data()};
  XIGrabModifiers any{static_cast<int>(XIAnyModifier), 0};
  const Window frame = m_outside->top_level_of(w);
  ASSERT_NE(frame, static_cast<Window>(w)) << "framed by the window manager";
  ASSERT_EQ(XIGrabKeycode(other, 3, XKeysymToKeycode(other, XK_F12), frame, XIGrabModeAsync, XIGrabModeAsync, False,
                          &mask, 1, &any),
            0);
  XSync(other, False);
  drain();

  ASSERT_TRUE(m_desktop->hold_input(true).has_value());
  m_outside->key("b", true);
  const auto held = next(EventKind::key, true);
  ASSERT_TRUE(held) << "the key is held";
  m_desktop->settle(held->held, false);
  m_outside->key("b", false);
  EXPECT_TRUE(c->expect("key w release 56 "));
  ASSERT_TRUE(c->sync());
  for (const auto& line : c->lines()) EXPECT_EQ(line.find("key w press 56"), std::string::npos) << line;
  ASSERT_TRUE(m_desktop->hold_input(false).has_value());
  XCloseDisplay(other);
}

// Under mutter, which holds its key bindings on its frames: a key typed at a table while input is
// held is held, as a click is.
class InputUnderMutter : public InputX11 {
 protected:
  static void SetUpTestSuite() { use_session({.manager = selv_test::WindowManager::mutter}); }
};

TEST_F(InputUnderMutter, KeysAndClicksAreHeldAtAFramedTable) {
  auto c = client();
  const WindowId w = c->open("w", 400, 300, "Table");
  ASSERT_TRUE(eventually([&] {
    const auto info = listed(w);
    return info && info->visible && m_outside->top_level_of(w) != static_cast<Window>(w);
  })) << "framed by mutter";
  ASSERT_TRUE(m_desktop->focus(w));
  ASSERT_TRUE(c->expect("focus w in"));
  const auto frame = *m_desktop->frame(w);
  m_outside->move_pointer({frame.x + 100, frame.y + 100});
  drain();
  ASSERT_TRUE(m_desktop->hold_input(true).has_value());
  m_outside->key("b", true);
  auto held = next(EventKind::key, true);
  ASSERT_TRUE(held) << "the key is held";
  m_desktop->settle(held->held, false);
  m_outside->key("b", false);
  EXPECT_TRUE(c->expect("key w release 56 "));
  ASSERT_TRUE(m_desktop->hold_input(true).has_value());
  m_outside->button(1, true);
  held = next(EventKind::button, true);
  ASSERT_TRUE(held) << "the click is held";
  m_desktop->settle(held->held, false);
  m_outside->button(1, false);
  ASSERT_TRUE(c->sync());
  for (const auto& line : c->lines()) {
    EXPECT_EQ(line.find("key w press 56"), std::string::npos) << line;
    EXPECT_EQ(line.find("button w press 1 "), std::string::npos) << line;
  }
}

// The player's hand is quicker than the verdict: a key or a click is often up again before its
// press is settled. Its release waits behind the held press and follows the verdict.
TEST_F(InputX11, ReleasesThatCameBeforeTheVerdictFollowIt) {
  auto c = client();
  const WindowId w = open(*c, "w", "Table");
  ASSERT_TRUE(m_desktop->focus(w));
  ASSERT_TRUE(c->expect("focus w in"));
  const auto frame = *m_desktop->frame(w);
  m_outside->move_pointer({frame.x + 100, frame.y + 100});
  drain();
  // Asked again before every press, as the guard does while it guards: on a loaded machine the
  // steps below can outlast the second that one ask holds for.
  const auto tap = [&](const char* key) {
    ASSERT_TRUE(m_desktop->hold_input(true).has_value());
    m_outside->key(key, true);
    m_outside->key(key, false);
  };
  const auto click = [&](unsigned button) {
    ASSERT_TRUE(m_desktop->hold_input(true).has_value());
    m_outside->button(button, true);
    m_outside->button(button, false);
  };

  tap("b");  // dropped: its release still reaches the window
  auto held = next(EventKind::key, true);
  ASSERT_TRUE(held);
  m_desktop->settle(held->held, false);
  click(1);  // dropped with its release
  held = next(EventKind::button, true);
  ASSERT_TRUE(held);
  m_desktop->settle(held->held, false);
  tap("c");  // passed
  held = next(EventKind::key, true);
  ASSERT_TRUE(held);
  m_desktop->settle(held->held, true);
  click(3);  // passed
  held = next(EventKind::button, true);
  ASSERT_TRUE(held);
  m_desktop->settle(held->held, true);
  EXPECT_TRUE(c->expect("key w release 56 "));
  EXPECT_TRUE(c->expect("key w press 54 "));
  EXPECT_TRUE(c->expect("key w release 54 "));
  EXPECT_TRUE(c->expect("button w press 3 "));
  EXPECT_TRUE(c->expect("button w release 3 "));

  // Let go: the next click reaches the window without being held.
  ASSERT_TRUE(m_desktop->hold_input(false).has_value());
  m_outside->button(1, true);
  m_outside->button(1, false);
  EXPECT_TRUE(c->expect("button w press 1 "));
  EXPECT_TRUE(c->expect("button w release 1 "));
  ASSERT_TRUE(c->sync());
  for (const auto& line : c->lines()) {
    EXPECT_EQ(line.find("key w press 56"), std::string::npos) << line;
  }
  EXPECT_EQ(std::ranges::count_if(c->lines(), [](const auto& l) { return l.starts_with("button w press 1 "); }), 1);
  EXPECT_EQ(std::ranges::count_if(c->lines(), [](const auto& l) { return l.starts_with("button w release 1 "); }), 1);
}

TEST_F(InputX11, TheDesktopLetsGoByItself) {
  auto c = client();
  const WindowId w = open(*c, "w", "Table");
  ASSERT_TRUE(m_desktop->focus(w));
  ASSERT_TRUE(c->expect("focus w in"));
  drain();
  ASSERT_TRUE(m_desktop->hold_input(true).has_value());
  const auto asked = std::chrono::steady_clock::now();
  // A press nobody settles goes on to its window a quarter of a second later.
  m_outside->key("d", true);
  ASSERT_TRUE(next(EventKind::key, true));
  m_outside->key("d", false);
  EXPECT_TRUE(c->expect("key w press 40 "));
  // Nobody asked again: within a second nothing is held any more and other clients can grab.
  EXPECT_TRUE(session().wait_until([&] { return m_outside->can_grab_keyboard_and_pointer(); }, 3s));
  std::this_thread::sleep_until(asked + 1200ms);
  drain();
  m_outside->key("e", true);
  m_outside->key("e", false);
  EXPECT_TRUE(c->expect("key w press 26 "));
  ASSERT_TRUE(next(EventKind::key, false));
  EXPECT_FALSE(next(EventKind::key, true, true, 300ms).has_value());
}

}  // namespace
