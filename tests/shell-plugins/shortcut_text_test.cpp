// Accelerator texts and the physical key table.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "shell/key_codes.h"
#include "shell/plugins.h"

namespace {

using shell::Shortcut;
namespace mod = shell::modifier;

struct ParseCase {
  const char* text;
  std::uint32_t modifiers;
  const char* code;
};

TEST(ShortcutText, ParsesTheDefaultsAndWhatPagesWrite) {
  const ParseCase cases[] = {
      {"F9", 0, "F9"},
      {"Ctrl+Alt+ArrowRight", mod::ctrl | mod::alt, "ArrowRight"},
      {"Ctrl+Alt+Shift+ArrowLeft", mod::ctrl | mod::alt | mod::shift, "ArrowLeft"},
      {"Ctrl+Alt+PageDown", mod::ctrl | mod::alt, "PageDown"},
      {"Ctrl+Alt+KeyU", mod::ctrl | mod::alt, "KeyU"},
      {"Super+Digit1", mod::super, "Digit1"},
      {"Shift+Numpad1", mod::shift, "Numpad1"},
      {"control+option+keyu", mod::ctrl | mod::alt, "KeyU"},
      {"CommandOrControl+Shift+u", mod::ctrl | mod::shift, "KeyU"},
      {"Meta+7", mod::super, "Digit7"},
      {"Alt+Alt+Space", mod::alt, "Space"},
      {"ShiftLeft", 0, "ShiftLeft"},
      {"Ctrl+F24", mod::ctrl, "F24"},
  };
  for (const auto& c : cases) {
    const auto shortcut = shell::parse_shortcut(c.text);
    ASSERT_TRUE(shortcut.has_value()) << c.text << ": " << shortcut.error().text;
    EXPECT_EQ(*shortcut, (Shortcut{c.modifiers, c.code})) << c.text;
  }
}

TEST(ShortcutText, RefusalsNameTheText) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty accelerator"},
      {"Ctrl++KeyU", "empty key name in the accelerator \"Ctrl++KeyU\""},
      {"Ctrl+", "empty key name in the accelerator \"Ctrl+\""},
      {"Ctrl+Alt", "the accelerator \"Ctrl+Alt\" has no key"},
      {"KeyA+KeyB", "the accelerator \"KeyA+KeyB\" is not modifiers followed by one key"},
      {"KeyU+Ctrl", "the accelerator \"KeyU+Ctrl\" is not modifiers followed by one key"},
      {"Ctrl+Hyper+KeyU", "unknown key \"Hyper\" in the accelerator \"Ctrl+Hyper+KeyU\""},
      {"F25", "unknown key \"F25\" in the accelerator \"F25\""},
      {"Ctrl + KeyU", "unknown key \"Ctrl \" in the accelerator \"Ctrl + KeyU\""},
  };
  for (const auto& [text, message] : cases) {
    const auto shortcut = shell::parse_shortcut(text);
    ASSERT_FALSE(shortcut.has_value()) << text;
    EXPECT_EQ(shortcut.error().text, message);
  }
}

TEST(ShortcutText, WritesModifiersInTheFixedOrder) {
  EXPECT_EQ(shell::shortcut_text({mod::super | mod::shift | mod::alt | mod::ctrl, "KeyU"}),
            "Ctrl+Alt+Shift+Super+KeyU");
  EXPECT_EQ(shell::shortcut_text({0, "F9"}), "F9");
  for (const char* text : {"Ctrl+Alt+Shift+ArrowRight", "Super+Digit1", "F9"}) {
    EXPECT_EQ(shell::shortcut_text(*shell::parse_shortcut(text)), text);
  }
}

TEST(KeyCodes, MatchTheKernelsScancodes) {
  const std::pair<const char*, unsigned> facts[] = {
      {"Escape", KEY_ESC},
      {"KeyA", KEY_A},
      {"KeyQ", KEY_Q},
      {"KeyU", KEY_U},
      {"KeyZ", KEY_Z},
      {"Digit0", KEY_0},
      {"Digit1", KEY_1},
      {"Digit9", KEY_9},
      {"F1", KEY_F1},
      {"F10", KEY_F10},
      {"F11", KEY_F11},
      {"F12", KEY_F12},
      {"F13", KEY_F13},
      {"F24", KEY_F24},
      {"Numpad0", KEY_KP0},
      {"Numpad1", KEY_KP1},
      {"Numpad9", KEY_KP9},
      {"NumpadAdd", KEY_KPPLUS},
      {"NumpadEnter", KEY_KPENTER},
      {"NumpadDecimal", KEY_KPDOT},
      {"ArrowUp", KEY_UP},
      {"ArrowDown", KEY_DOWN},
      {"ArrowLeft", KEY_LEFT},
      {"ArrowRight", KEY_RIGHT},
      {"Space", KEY_SPACE},
      {"Enter", KEY_ENTER},
      {"Tab", KEY_TAB},
      {"Backquote", KEY_GRAVE},
      {"Minus", KEY_MINUS},
      {"Equal", KEY_EQUAL},
      {"BracketLeft", KEY_LEFTBRACE},
      {"BracketRight", KEY_RIGHTBRACE},
      {"Backslash", KEY_BACKSLASH},
      {"Semicolon", KEY_SEMICOLON},
      {"Quote", KEY_APOSTROPHE},
      {"Comma", KEY_COMMA},
      {"Period", KEY_DOT},
      {"Slash", KEY_SLASH},
      {"Home", KEY_HOME},
      {"End", KEY_END},
      {"PageUp", KEY_PAGEUP},
      {"PageDown", KEY_PAGEDOWN},
      {"Insert", KEY_INSERT},
      {"Delete", KEY_DELETE},
      {"Pause", KEY_PAUSE},
      {"PrintScreen", KEY_SYSRQ},
      {"IntlBackslash", KEY_102ND},
      {"MetaLeft", KEY_LEFTMETA},
      {"ContextMenu", KEY_COMPOSE},
      {"NumLock", KEY_NUMLOCK},
  };
  for (const auto& [code, scancode] : facts) {
    EXPECT_EQ(shell::evdev_scancode(code), scancode) << code;
  }
  EXPECT_EQ(shell::evdev_scancode("keya"), std::nullopt);  // exact spelling only
  EXPECT_EQ(shell::evdev_scancode("F25"), std::nullopt);
  EXPECT_EQ(shell::key_code_name("pageDOWN"), "PageDown");
}

}  // namespace
