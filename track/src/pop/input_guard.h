#pragma once
// The input guard. For half a second after a table came under the player (tiles::arm_guard), a
// key pressed while that table is in front or under the cursor, and a click inside it, never
// reach the table. Every key and button the player presses stamps tiles::last_input; the hook
// hotkeys (accelerators the global-shortcut plugin refused) run from here.
//
// The desktop reports each press twice while input is held: once observed (as it happens, for
// the stamp, the hook hotkeys and the decision), once held (waiting for its verdict). The verdict
// is decided at the observed press and applied to the held one; a held press whose observed twin
// was missed is decided on its own.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "desktop/desktop.h"
#include "tiles/shared_values.h"

namespace selvanite::pop {

// Modifier keys by virtual-key code: Shift, Ctrl, Alt, the Windows keys, their left and right.
[[nodiscard]] bool is_modifier_key(std::uint32_t vk);

class InputGuard {
 public:
  explicit InputGuard(desktop::Desktop& desktop) : m_desktop(desktop) {}

  // One key or button event of the desktop at `now`; held presses are settled here.
  void handle(const desktop::DesktopEvent& event, tiles::Instant now);

  // Holds input while the guard list has a young entry and lets go when none has; the instant at
  // which the last young entry grows old, or none.
  std::optional<tiles::Instant> follow_entries(tiles::Instant now);

  // The buttons whose press was dropped and whose release is awaited (0x1 left, 0x2 right,
  // 0x4 middle).
  [[nodiscard]] std::uint32_t swallowed_buttons() const { return m_swallowed.load(); }

 private:
  // What was decided for one observed press.
  struct Decision {
    desktop::EventKind kind = desktop::EventKind::key;
    std::uint32_t time = 0;
    std::uint32_t code = 0;
    bool drop = false;
    desktop::WindowId table = desktop::no_window;  // the guarded table that drops it; none for a hotkey
    bool logged = false;                           // its drop was logged as it was observed
    bool operator==(const Decision&) const = default;
  };

  void observed_key(const desktop::DesktopEvent& event, tiles::Instant now);
  void observed_button(const desktop::DesktopEvent& event, tiles::Instant now);
  void held(const desktop::DesktopEvent& event, tiles::Instant now);
  // The modifier bits held as the key came (Alt 0x1, Ctrl 0x8, Shift 0x200, Super 0x2000), from
  // the modifier keys seen going down and up before it. Asking the window system instead would
  // read the keys as they are when the event is handled, possibly after the player let go.
  [[nodiscard]] std::uint32_t modifiers_held() const;
  void follow_modifier(const desktop::DesktopEvent& event);
  void remember(Decision decision);
  [[nodiscard]] std::optional<Decision> recall(const desktop::DesktopEvent& event) const;

  desktop::Desktop& m_desktop;
  std::atomic<std::uint32_t> m_swallowed{0};
  std::set<std::uint32_t> m_modifiers_down;  // virtual-key codes of the modifier keys held
  std::array<Decision, 16> m_decisions{};    // the latest, in a ring
  std::size_t m_next = 0;
  bool m_holding = false;
  bool m_hold_refused = false;  // reported once
};

}  // namespace selvanite::pop
