#pragma once
// Physical keys: W3C UI Events KeyboardEvent `code` values and the Linux evdev scancodes of the
// same positions. An X server with the evdev keycode set (Xorg, Xvfb) uses scancode + 8 as the
// keycode, whatever the layout.
#include <optional>
#include <string_view>

namespace shell {

// The evdev scancode of a code value ("KeyA" -> 30); none for a code that is not in the table.
[[nodiscard]] std::optional<unsigned> evdev_scancode(std::string_view code);

// The code value as the table spells it, found without regard to letter case; none when unknown.
[[nodiscard]] std::optional<std::string_view> key_code_name(std::string_view text);

}  // namespace shell
