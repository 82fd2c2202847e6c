// Global shortcuts on a real X display (Xvfb + openbox): grabs, XTest key presses, refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>

#include "shell/key_codes.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using shell::Shortcut;
using shell::ShortcutState;
namespace mod = shell::modifier;

struct Event {
  Shortcut shortcut;
  ShortcutState state;
  friend bool operator==(const Event&, const Event&) = default;
};

// What the handler saw, waited for without sleeping.
class Recorder {
 public:
  shell::ShortcutHandler handler() {
    return [this](const shell::AppHandle&, const Shortcut& shortcut, ShortcutState state) {
      const std::lock_guard lock(m_mutex);
      m_events.push_back({shortcut, state});
      m_changed.notify_all();
    };
  }
  // The events once there are at least `count` (or what came within the patience).
  std::vector<Event> wait_for(std::size_t count) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, 10s, [&] { return m_events.size() >= count; });
    return m_events;
  }
  // The events once one is a release (or what came within the patience).
  std::vector<Event> wait_for_release() {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, 10s, [&] {
      return std::ranges::any_of(m_events, [](const Event& e) { return e.state == ShortcutState::Released; });
    });
    return m_events;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Event> m_events;
};

// Another X client of the test: it types with XTest and can hold grabs of its own.
class Keyboard {
 public:
  Keyboard() : m_display(XOpenDisplay(nullptr)) {}
  ~Keyboard() {
    if (m_display != nullptr) XCloseDisplay(m_display);
  }
  [[nodiscard]] Display* display() const { return m_display; }

  static unsigned keycode(const char* code) { return *shell::evdev_scancode(code) + 8; }

  void key(unsigned keycode, bool down) {
    XTestFakeKeyEvent(m_display, keycode, down ? True : False, CurrentTime);
    XSync(m_display, False);
  }
  // Presses the modifiers and the key, then lets go in reverse order.
  void tap(const std::vector<const char*>& modifiers, const char* code) {
    for (const char* modifier : modifiers) key(keycode(modifier), true);
    key(keycode(code), true);
    key(keycode(code), false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) key(keycode(*it), false);
  }

 private:
  Display* m_display;
};

class GlobalShortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(m_keyboard.display(), nullptr);
    m_plugin = shell::make_global_shortcut(m_recorder.handler());
    const auto started = m_plugin->start(shell::AppHandle(m_fake));
    ASSERT_TRUE(started.has_value()) << started.error().text;
  }

  std::shared_ptr<shell::testing::FakeApp> m_fake = std::make_shared<shell::testing::FakeApp>();
  Recorder m_recorder;
  Keyboard m_keyboard;
  std::unique_ptr<shell::GlobalShortcut> m_plugin;
};

TEST_F(GlobalShortcuts, KeyTableMatchesTheServersKeymap) {
  struct Fact {
    const char* code;
    KeySym keysym;
  };
  const Fact facts[] = {{"KeyA", XK_a},        {"KeyU", XK_u},       {"Digit1", XK_1},         {"F9", XK_F9},
                        {"F12", XK_F12},       {"Space", XK_space},  {"ArrowRight", XK_Right}, {"PageDown", XK_Next},
                        {"Escape", XK_Escape}, {"Enter", XK_Return}, {"Numpad1", XK_KP_End},   {"Home", XK_Home}};
  for (const auto& fact : facts) {
    EXPECT_EQ(Keyboard::keycode(fact.code), XKeysymToKeycode(m_keyboard.display(), fact.keysym)) << fact.code;
  }
}

TEST_F(GlobalShortcuts, APressGivesPressedThenReleased) {
  const Shortcut urgent{mod::ctrl | mod::alt, "KeyU"};
  ASSERT_TRUE(m_plugin->register_shortcut(urgent));
  EXPECT_TRUE(m_plugin->is_registered(urgent));
  m_keyboard.tap({"ControlLeft", "AltLeft"}, "KeyU");
  const auto events = m_recorder.wait_for(2);
  EXPECT_EQ(events, (std::vector<Event>{{urgent, ShortcutState::Pressed}, {urgent, ShortcutState::Released}}));
}

TEST_F(GlobalShortcuts, OnlyTheExactModifiersCountWhateverTheLocks) {
  const Shortcut mark{0, "F9"};
  const Shortcut place{mod::ctrl | mod::alt, "KeyP"};
  ASSERT_TRUE(m_plugin->register_shortcut(mark));
  ASSERT_TRUE(m_plugin->register_shortcut(place));
  m_keyboard.tap({"ShiftLeft"}, "F9");      // other modifiers: not the binding
  m_keyboard.tap({"ControlLeft"}, "KeyP");  // missing Alt
  m_keyboard.tap({}, "NumLock");            // Num Lock on
  m_keyboard.tap({}, "F9");                 // still the binding with Num Lock
  m_keyboard.tap({}, "NumLock");            // and off again
  m_keyboard.tap({"ControlLeft", "AltLeft"}, "KeyP");
  const auto events = m_recorder.wait_for(4);
  EXPECT_EQ(events, (std::vector<Event>{{mark, ShortcutState::Pressed},
                                        {mark, ShortcutState::Released},
                                        {place, ShortcutState::Pressed},
                                        {place, ShortcutState::Released}}));
}

TEST_F(GlobalShortcuts, AHeldKeyPressesAgainWithEveryRepeat) {
  const Shortcut mark{0, "F9"};
  ASSERT_TRUE(m_plugin->register_shortcut(mark));
  // Held down, the server's auto-repeat sends the key again and again.
  XAutoRepeatOn(m_keyboard.display());
  m_keyboard.key(Keyboard::keycode("F9"), true);
  const auto held = m_recorder.wait_for(6);
  m_keyboard.key(Keyboard::keycode("F9"), false);
  EXPECT_EQ(std::ranges::count(held, Event{mark, ShortcutState::Pressed}), std::ssize(held)) << "presses only";
  const auto events = m_recorder.wait_for_release();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (Event{mark, ShortcutState::Released}));
  EXPECT_EQ(std::ranges::count(events, Event{mark, ShortcutState::Released}), 1);
  EXPECT_GE(std::ranges::count(events, Event{mark, ShortcutState::Pressed}), 6);
}

TEST_F(GlobalShortcuts, ABindingHeldByAnotherProgramIsRefused) {
  // Another client grabs Ctrl+Alt+KeyH with Num Lock on only: one variant of ours collides.
  Display* other = m_keyboard.display();
  const unsigned num_lock = Mod2Mask;
  XGrabKey(other, static_cast<int>(Keyboard::keycode("KeyH")), ControlMask | Mod1Mask | num_lock,
           DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  XSync(other, False);

  const Shortcut hud{mod::ctrl | mod::alt, "KeyH"};
  const auto refused = m_plugin->register_shortcut(hud);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "the shortcut Ctrl+Alt+KeyH is held by another program");
  EXPECT_FALSE(m_plugin->is_registered(hud));

  // The variants that did succeed were given back: once the other program lets go, it works.
  XUngrabKey(other, static_cast<int>(Keyboard::keycode("KeyH")), ControlMask | Mod1Mask | num_lock,
             DefaultRootWindow(other));
  XSync(other, False);
  ASSERT_TRUE(m_plugin->register_shortcut(hud));
  m_keyboard.tap({"ControlLeft", "AltLeft"}, "KeyH");
  EXPECT_EQ(m_recorder.wait_for(2).size(), 2u);
}

TEST_F(GlobalShortcuts, UnregisterReleasesTheGrab) {
  // (Not Ctrl+Alt+Arrow: openbox holds those for its desktops.)
  const Shortcut next{mod::ctrl | mod::shift, "PageDown"};
  const Shortcut mark{0, "F9"};
  ASSERT_TRUE(m_plugin->register_shortcut(next));
  ASSERT_TRUE(m_plugin->register_shortcut(mark));
  EXPECT_FALSE(m_plugin->register_shortcut(mark).has_value());  // already ours
  ASSERT_TRUE(m_plugin->unregister_shortcut(next));
  EXPECT_FALSE(m_plugin->is_registered(next));
  EXPECT_FALSE(m_plugin->unregister_shortcut(next).has_value());  // not registered any more

  // Now another client can take it.
  Display* other = m_keyboard.display();
  XGrabKey(other, static_cast<int>(Keyboard::keycode("PageDown")), ControlMask | ShiftMask, DefaultRootWindow(other),
           False, GrabModeAsync, GrabModeAsync);
  XSync(other, False);
  ASSERT_TRUE(m_plugin->unregister_all());
  EXPECT_FALSE(m_plugin->is_registered(mark));
  EXPECT_FALSE(m_plugin->register_shortcut(next).has_value());
}

TEST_F(GlobalShortcuts, UnknownKeysAreRefused) {
  const auto result = m_plugin->register_shortcut({mod::ctrl, "Hyper"});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text, "unknown key \"Hyper\" in Ctrl+Hyper");
}

TEST(GlobalShortcutsStart, TheHandlerMayRegisterFromItsOwnThread) {
  auto fake = std::make_shared<shell::testing::FakeApp>();
  shell::GlobalShortcut* plugin = nullptr;
  std::promise<bool> registered;
  auto made = shell::make_global_shortcut([&](const shell::AppHandle&, const Shortcut&, ShortcutState state) {
    if (state == ShortcutState::Pressed) registered.set_value(plugin->register_shortcut({0, "F10"}).has_value());
  });
  plugin = made.get();
  ASSERT_TRUE(plugin->start(shell::AppHandle(fake)));
  ASSERT_TRUE(plugin->register_shortcut({0, "F9"}));
  Keyboard keyboard;
  keyboard.tap({}, "F9");
  auto done = registered.get_future();
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(done.get());
  EXPECT_TRUE(plugin->is_registered({0, "F10"}));
}

}  // namespace
