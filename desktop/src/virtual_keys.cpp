#include "desktop/virtual_keys.h"

#include <array>

namespace desktop {
namespace {

// By evdev scancode (linux/input-event-codes.h), up to F24.
constexpr std::array<std::uint8_t, 195> by_scancode = [] {
  std::array<std::uint8_t, 195> t{};
  t[1] = 0x1B;                                                                      // Escape
  for (unsigned d = 1; d <= 9; ++d) t[1 + d] = static_cast<std::uint8_t>('0' + d);  // Digit1..9
  t[11] = '0';
  t[12] = 0xBD;  // Minus
  t[13] = 0xBB;  // Equal
  t[14] = 0x08;  // Backspace
  t[15] = 0x09;  // Tab
  const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const unsigned starts[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    for (unsigned i = 0; rows[r][i] != '\0'; ++i) t[starts[r] + i] = static_cast<std::uint8_t>(rows[r][i]);
  }
  t[26] = 0xDB;                                                                       // BracketLeft
  t[27] = 0xDD;                                                                       // BracketRight
  t[28] = 0x0D;                                                                       // Enter
  t[29] = 0xA2;                                                                       // ControlLeft
  t[39] = 0xBA;                                                                       // Semicolon
  t[40] = 0xDE;                                                                       // Quote
  t[41] = 0xC0;                                                                       // Backquote
  t[42] = 0xA0;                                                                       // ShiftLeft
  t[43] = 0xDC;                                                                       // Backslash
  t[51] = 0xBC;                                                                       // Comma
  t[52] = 0xBE;                                                                       // Period
  t[53] = 0xBF;                                                                       // Slash
  t[54] = 0xA1;                                                                       // ShiftRight
  t[55] = 0x6A;                                                                       // NumpadMultiply
  t[56] = 0xA4;                                                                       // AltLeft
  t[57] = 0x20;                                                                       // Space
  t[58] = 0x14;                                                                       // CapsLock
  for (unsigned f = 0; f < 10; ++f) t[59 + f] = static_cast<std::uint8_t>(0x70 + f);  // F1..F10
  t[69] = 0x90;                                                                       // NumLock
  t[70] = 0x91;                                                                       // ScrollLock
  const unsigned numpad[] = {7, 8, 9, 0xFF, 4, 5, 6, 0xFE, 1, 2, 3, 0};               // 71..82
  for (unsigned i = 0; i < 12; ++i) {
    if (numpad[i] <= 9) t[71 + i] = static_cast<std::uint8_t>(0x60 + numpad[i]);
  }
  t[74] = 0x6D;                                                                        // NumpadSubtract
  t[78] = 0x6B;                                                                        // NumpadAdd
  t[83] = 0x6E;                                                                        // NumpadDecimal
  t[86] = 0xE2;                                                                        // IntlBackslash
  t[87] = 0x7A;                                                                        // F11
  t[88] = 0x7B;                                                                        // F12
  t[96] = 0x0D;                                                                        // NumpadEnter
  t[97] = 0xA3;                                                                        // ControlRight
  t[98] = 0x6F;                                                                        // NumpadDivide
  t[99] = 0x2C;                                                                        // PrintScreen
  t[100] = 0xA5;                                                                       // AltRight
  t[102] = 0x24;                                                                       // Home
  t[103] = 0x26;                                                                       // ArrowUp
  t[104] = 0x21;                                                                       // PageUp
  t[105] = 0x25;                                                                       // ArrowLeft
  t[106] = 0x27;                                                                       // ArrowRight
  t[107] = 0x23;                                                                       // End
  t[108] = 0x28;                                                                       // ArrowDown
  t[109] = 0x22;                                                                       // PageDown
  t[110] = 0x2D;                                                                       // Insert
  t[111] = 0x2E;                                                                       // Delete
  t[113] = 0xAD;                                                                       // AudioVolumeMute
  t[114] = 0xAE;                                                                       // AudioVolumeDown
  t[115] = 0xAF;                                                                       // AudioVolumeUp
  t[119] = 0x13;                                                                       // Pause
  t[125] = 0x5B;                                                                       // MetaLeft
  t[126] = 0x5C;                                                                       // MetaRight
  t[127] = 0x5D;                                                                       // ContextMenu
  for (unsigned f = 0; f < 12; ++f) t[183 + f] = static_cast<std::uint8_t>(0x7C + f);  // F13..F24
  return t;
}();

}  // namespace

std::uint32_t virtual_key_of_scancode(unsigned scancode) {
  return scancode < by_scancode.size() ? by_scancode[scancode] : 0;
}

}  // namespace desktop
