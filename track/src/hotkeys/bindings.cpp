#include "hotkeys/bindings.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "base/log.h"
#include "desktop/virtual_keys.h"
#include "hotkeys/actions.h"
#include "hotkeys/virtual_keys.h"
#include "shell/key_codes.h"

namespace selvanite::hotkeys {
namespace {

using shell::Shortcut;

struct Hotkeys {
  std::vector<std::pair<Shortcut, std::string>> bound;  // accepted by the plugin, in table order
  std::map<std::string, std::string> overrides;
  std::map<std::string, std::string> errors;
};

std::mutex hotkeys_mutex;
std::optional<Hotkeys> hotkeys_record;  // none until the first pass

std::mutex hook_mutex;
std::vector<HookHotkey> hook_list;

std::atomic<bool> paused{false};

std::mutex app_mutex;
std::optional<shell::AppHandle> kept_app;

std::mutex guard_mutex;
std::function<bool(std::uint32_t)> shortcut_guard;

// Whether the input guard drops this press of a registered accelerator.
bool guard_drops(const Shortcut& shortcut) {
  std::function<bool(std::uint32_t)> guard;
  {
    const std::lock_guard lock(guard_mutex);
    guard = shortcut_guard;
  }
  if (!guard) return false;
  const auto scancode = shell::evdev_scancode(shortcut.code);
  return guard(scancode ? desktop::virtual_key_of_scancode(*scancode) : 0);
}

Result<void> plugin_register(shell::GlobalShortcut* plugin, const Shortcut& shortcut) {
  if (plugin == nullptr) return fail("no global-shortcut service");
  return plugin->register_shortcut(shortcut);
}

void plugin_unregister(shell::GlobalShortcut* plugin, const Shortcut& shortcut) {
  if (plugin != nullptr) (void)plugin->unregister_shortcut(shortcut);
}

std::string accelerator_in_force(const std::map<std::string, std::string>& overrides, const DefaultHotkey& row) {
  const auto found = overrides.find(std::string(row.action));
  return found != overrides.end() ? found->second : std::string(row.accelerator);
}

}  // namespace

void register_hotkeys(const shell::AppHandle& app, std::map<std::string, std::string> overrides) {
  {
    const std::lock_guard lock(app_mutex);
    if (!kept_app) kept_app.emplace(app);
  }
  auto* plugin = app.plugin<shell::GlobalShortcut>();
  const std::lock_guard lock(hotkeys_mutex);
  if (hotkeys_record) {
    for (const auto& [shortcut, action] : hotkeys_record->bound) plugin_unregister(plugin, shortcut);
    hotkeys_record.reset();
  }
  Hotkeys next;
  std::vector<HookHotkey> hooked;
  // The log lines below are written once per binding that fails, never on a hot path.
  // NOLINTBEGIN(performance-inefficient-string-concatenation)
  for (const DefaultHotkey& row : default_hotkeys) {
    const std::string action(row.action);
    const std::string key = accelerator_in_force(overrides, row);
    if (key.empty()) continue;
    const std::string key_echo = echoed(key);
    auto shortcut = shell::parse_shortcut(key);
    if (!shortcut) {
      log_error("hotkey " + action + " = " + key_echo + " not read", shortcut.error());
      next.errors[action] = shortcut.error().text;
      continue;
    }
    auto registered = plugin_register(plugin, *shortcut);
    if (registered) {
      next.bound.emplace_back(*shortcut, action);
      continue;
    }
    if (const auto vk = hook_virtual_key(shortcut->code)) {
      // X11 does not say which client holds a key (the window manager, most often).
      log_line("hotkey " + action + " = " + key_echo + " refused by the window system (" + registered.error().text +
               "): read by the input hook");
      hooked.push_back({*vk, shortcut->modifiers, action});
      continue;
    }
    log_error("hotkey " + action + " = " + key_echo + " not held", registered.error());
    next.errors[action] = registered.error().text;
  }
  // NOLINTEND(performance-inefficient-string-concatenation)
  {
    const std::lock_guard hook_lock(hook_mutex);
    hook_list = std::move(hooked);
  }
  next.overrides = std::move(overrides);
  hotkeys_record = std::move(next);
}

nlohmann::json current_hotkeys() {
  static const std::map<std::string, std::string> none;
  const std::lock_guard lock(hotkeys_mutex);
  const auto& overrides = hotkeys_record ? hotkeys_record->overrides : none;
  const auto& errors = hotkeys_record ? hotkeys_record->errors : none;
  nlohmann::json rows = nlohmann::json::array();
  for (const DefaultHotkey& row : default_hotkeys) {
    const std::string action(row.action);
    const auto error = errors.find(action);
    nlohmann::json out = nlohmann::json::object();
    out["action"] = action;
    out["key"] = accelerator_in_force(overrides, row);
    out["default"] = std::string(row.accelerator);
    out["error"] = error != errors.end() ? nlohmann::json(error->second) : nlohmann::json(nullptr);
    rows.push_back(std::move(out));
  }
  return rows;
}

void hotkeys_pause(const shell::AppHandle& app, bool on) {
  paused.store(on);
  auto* plugin = app.plugin<shell::GlobalShortcut>();
  const std::lock_guard lock(hotkeys_mutex);
  if (!hotkeys_record) return;
  for (const auto& [shortcut, action] : hotkeys_record->bound) {
    if (on) {
      plugin_unregister(plugin, shortcut);
    } else {
      (void)plugin_register(plugin, shortcut);
    }
  }
}

void on_shortcut(const shell::AppHandle& app, const Shortcut& shortcut, shell::ShortcutState state) {
  if (state != shell::ShortcutState::Pressed) return;
  // Decided at the press, on the plugin's thread: the table may have come up a moment ago.
  if (guard_drops(shortcut)) return;
  auto posted = app.run_on_main_thread([app, shortcut] {
    std::optional<std::string> action;
    {
      const std::lock_guard lock(hotkeys_mutex);
      if (!hotkeys_record) return;
      for (const auto& [bound, name] : hotkeys_record->bound) {
        if (bound == shortcut) {
          action = name;
          break;
        }
      }
    }
    if (action) run_hotkey_action(app, *action);
  });
  (void)posted;  // the event loop has ended: nothing can run any more
}

std::optional<std::string> hook_hotkey_action(std::uint32_t vk, std::uint32_t mods) {
  const std::lock_guard lock(hook_mutex);
  for (const auto& entry : hook_list) {
    if (entry.vk == vk && entry.mods == mods) return entry.action;
  }
  return std::nullopt;
}

void set_shortcut_guard(std::function<bool(std::uint32_t vk)> guard) {
  const std::lock_guard lock(guard_mutex);
  shortcut_guard = std::move(guard);
}

bool hotkeys_paused() { return paused.load(); }

std::optional<shell::AppHandle> hotkey_app() {
  const std::lock_guard lock(app_mutex);
  return kept_app;
}

void reset_for_test() {
  {
    const std::lock_guard lock(hotkeys_mutex);
    hotkeys_record.reset();
  }
  {
    const std::lock_guard lock(hook_mutex);
    hook_list.clear();
  }
  paused.store(false);
  {
    const std::lock_guard lock(guard_mutex);
    shortcut_guard = nullptr;
  }
  const std::lock_guard lock(app_mutex);
  kept_app.reset();
}

}  // namespace selvanite::hotkeys
