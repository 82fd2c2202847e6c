#pragma once
// Windows virtual-key codes of physical keys. Keys are named by their place on the keyboard (the
// Linux evdev scancode, which is the X keycode less 8 on servers with the evdev keycode set,
// Xorg and Xvfb among them) and given the code Windows gives that place on a US keyboard.
#include <cstdint>

namespace desktop {

// The virtual-key code of the key at this evdev scancode; 0 for a key that has none here.
[[nodiscard]] std::uint32_t virtual_key_of_scancode(unsigned scancode);

// The same for an X keycode (scancode + 8).
[[nodiscard]] inline std::uint32_t virtual_key_of_keycode(unsigned keycode) {
  return keycode < 8 ? 0 : virtual_key_of_scancode(keycode - 8);
}

}  // namespace desktop
