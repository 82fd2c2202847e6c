#pragma once
// Hotkey bindings: the fixed table of actions with their default accelerators, the player's
// overrides, and the registration pass that binds every accelerator in force with the
// global-shortcut plugin. An accelerator the plugin refuses whose key has a virtual-key code is
// run by the input guard's keyboard hook instead (hook_hotkeys).
//
// Locks: Hotkeys, then hook_hotkeys inside it (the pass); the keyboard hook takes hook_hotkeys
// alone. The plugin calls on_shortcut on its own thread and waits on that thread to register and
// unregister: on_shortcut therefore only posts its work to the event-loop thread and never takes
// the Hotkeys lock itself (a press during a pass would deadlock otherwise).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "shell/plugins.h"

namespace selvanite::hotkeys {

struct DefaultHotkey {
  std::string_view action;
  std::string_view accelerator;  // "" for an action unbound by default
};

// In the order rows are registered, listed and shown.
inline constexpr std::array<DefaultHotkey, 23> default_hotkeys{{
    {"mark", "F9"},
    {"next_slot", "Ctrl+Alt+ArrowRight"},
    {"prev_slot", "Ctrl+Alt+ArrowLeft"},
    {"next_free", "Ctrl+Alt+Shift+ArrowRight"},
    {"prev_free", "Ctrl+Alt+Shift+ArrowLeft"},
    {"next_table", "Ctrl+Alt+ArrowDown"},
    {"prev_table", "Ctrl+Alt+ArrowUp"},
    {"next_in_stack", "Ctrl+Alt+PageDown"},
    {"prev_in_stack", "Ctrl+Alt+PageUp"},
    {"urgent", "Ctrl+Alt+KeyU"},
    {"place", "Ctrl+Alt+KeyP"},
    {"hud", "Ctrl+Alt+KeyH"},
    {"fold", ""},
    {"call", ""},
    {"raise", ""},
    {"size_1", ""},
    {"size_2", ""},
    {"size_3", ""},
    {"size_4", ""},
    {"size_5", ""},
    {"size_6", ""},
    {"size_7", ""},
    {"size_8", ""},
}};

// An accelerator that the keyboard hook runs: the key's virtual-key code and the modifier bits
// held with it (the plugin's: Alt 0x1, Ctrl 0x8, Shift 0x200, Super 0x2000).
struct HookHotkey {
  std::uint32_t vk = 0;
  std::uint32_t mods = 0;
  std::string action;
  bool operator==(const HookHotkey&) const = default;
};

// The registration pass: unbinds what the last pass bound, then binds every row's accelerator in
// force (the override when the map has the action, an empty one included; else the default).
// The map is stored whole, names without a row too. The first pass keeps a copy of the handle for
// the keyboard hook. Runs on the event-loop thread; never fails as a whole.
void register_hotkeys(const shell::AppHandle& app, std::map<std::string, std::string> overrides);

// One row per default_hotkeys row, in order: {"action", "key", "default", "error"}.
[[nodiscard]] nlohmann::json current_hotkeys();

// Sets the paused flag, then unregisters (on) or registers again (off) every bound accelerator;
// refusals are ignored and nothing else changes.
void hotkeys_pause(const shell::AppHandle& app, bool on);

// The plugin's handler. A press is handed to the event-loop thread, which looks the accelerator up
// among the bound ones and runs its action; a release does nothing.
void on_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut, shell::ShortcutState state);

// Asked before a registered accelerator's press runs its action, with the key's virtual-key code
// (as the keyboard hook reads it): true drops the press. The input guard's rule, which sees every
// key before a registered hotkey fires on Windows; set by the guard's thread as it starts. Until
// then every press runs.
void set_shortcut_guard(std::function<bool(std::uint32_t vk)> guard);

// The action of the first hook hotkey with exactly this key and these modifiers (hook_hotkeys
// lock taken alone).
[[nodiscard]] std::optional<std::string> hook_hotkey_action(std::uint32_t vk, std::uint32_t mods);
// While set, the keyboard hook runs no hook hotkey. Read without a lock.
[[nodiscard]] bool hotkeys_paused();
// The handle the first pass kept; none before it.
[[nodiscard]] std::optional<shell::AppHandle> hotkey_app();

// Tests only: back to the start of the process (no record, nothing hooked, not paused, no handle,
// no shortcut guard).
void reset_for_test();

}  // namespace selvanite::hotkeys
