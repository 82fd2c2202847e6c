#pragma once
// The plugins the program registers, in the order it registers them, with what the application
// code may call on each (reached through AppHandle::plugin<T>()).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugin.h"

namespace shell {

// 1. Single instance: a launch while an instance of the same identifier runs for this user hands
// its arguments and working directory over and exits with code 0 before any window opens.
using SecondInstanceHandler = std::function<void(const AppHandle& app, std::vector<std::string> args, std::string cwd)>;
std::unique_ptr<Plugin> make_single_instance(SecondInstanceHandler on_second_instance);

// 2. Deep link: the schemes of the "deep-link" settings; the current link; scheme registration.
class DeepLink : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "deep-link"; }
  [[nodiscard]] virtual std::vector<std::string> schemes() const = 0;
  [[nodiscard]] virtual std::optional<std::string> current() const = 0;
  // Registers the scheme as handled by this program for the current user.
  virtual Result<void> register_scheme(std::string_view scheme) = 0;
  // The deep-link rule on an argument list: with exactly one argument that parses as an absolute
  // URL of a configured scheme, the link becomes current and "deep-link://new-url" goes to every
  // window with [normalised URL].
  virtual void apply_rule(const std::vector<std::string>& args) = 0;
};
std::unique_ptr<DeepLink> make_deep_link();

// 3. Link opener.
class Opener : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "opener"; }
  // Opens a URL with the system's default handler, within the opener's URL scope.
  virtual Result<void> open_url(std::string_view url) = 0;
};
std::unique_ptr<Opener> make_opener();

// 4. Message dialogs.
class Dialog : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "dialog"; }
};
std::unique_ptr<Dialog> make_dialog();

// 5. Desktop notifications.
class Notification : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "notification"; }
  virtual Result<void> show(std::string_view title, std::string_view body) = 0;
};
std::unique_ptr<Notification> make_notification();

// 6. Start at logon: a per-user start-up entry named with the product name.
class Autostart : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "autostart"; }
  virtual Result<void> enable() = 0;
  virtual Result<void> disable() = 0;
  [[nodiscard]] virtual Result<bool> is_enabled() const = 0;
};
std::unique_ptr<Autostart> make_autostart(std::vector<std::string> launch_args);

// 7. Application update: holds the "updater" settings (endpoints, verification key).
class Updater : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "updater"; }
  [[nodiscard]] virtual std::vector<std::string> endpoints() const = 0;
  [[nodiscard]] virtual std::string pubkey() const = 0;
};
std::unique_ptr<Updater> make_updater();

// 8. Global shortcuts. Modifier bits as stored everywhere in the program.
namespace modifier {
inline constexpr std::uint32_t alt = 0x1;
inline constexpr std::uint32_t ctrl = 0x8;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t super = 0x2000;
}  // namespace modifier

struct Shortcut {
  std::uint32_t modifiers = 0;
  std::string code;  // a W3C UI Events KeyboardEvent code value ("KeyU", "F9")
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

enum class ShortcutState { Pressed, Released };

// An accelerator text: modifier words ("Ctrl", "Alt", "Shift", "Super"; also "Control", "Option",
// "Meta", "Cmd", "Command", "CommandOrControl"; any letter case), then one key code value ("KeyU",
// "F9", "ArrowRight"; a single letter or digit names its key), joined by "+" without blanks.
// The error names the offending text.
[[nodiscard]] Result<Shortcut> parse_shortcut(std::string_view text);
// "Ctrl+Alt+Shift+Super+CODE" with the modifiers present, in that order.
[[nodiscard]] std::string shortcut_text(const Shortcut& shortcut);

using ShortcutHandler = std::function<void(const AppHandle& app, const Shortcut& shortcut, ShortcutState state)>;

class GlobalShortcut : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "global-shortcut"; }
  // Fails when the key is unknown or another program holds the binding.
  virtual Result<void> register_shortcut(const Shortcut& shortcut) = 0;
  virtual Result<void> unregister_shortcut(const Shortcut& shortcut) = 0;
  virtual Result<void> unregister_all() = 0;
  [[nodiscard]] virtual bool is_registered(const Shortcut& shortcut) const = 0;
};
std::unique_ptr<GlobalShortcut> make_global_shortcut(ShortcutHandler handler);

}  // namespace shell
