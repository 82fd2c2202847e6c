#pragma once
// The Windows virtual-key codes of the keys that the input guard's keyboard hook can run as
// hotkeys, by their key code name; and the modifier bits the hook compares.
#include <cstdint>
#include <optional>
#include <string_view>

namespace selvanite::hotkeys {

// "F1".."F24", "KeyA".."KeyZ", "Digit0".."Digit9", "Numpad0".."Numpad9", "Space", "Pause",
// "PageUp", "PageDown", "End", "Home", the four arrows, "Insert" and "Delete"; none for every other
// key ("Escape", "Enter", "F25", punctuation, "NumpadAdd", ...).
[[nodiscard]] std::optional<std::uint32_t> hook_virtual_key(std::string_view code);

}  // namespace selvanite::hotkeys
