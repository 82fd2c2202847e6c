#include "pop/input_guard.h"

#include <algorithm>
#include <vector>

#include "base/log.h"
#include "hotkeys/actions.h"
#include "hotkeys/bindings.h"
#include "pop/guard_aim.h"
#include "shell/plugins.h"

namespace selvanite::pop {
namespace {

using desktop::EventKind;
using desktop::WindowId;

std::uint32_t button_bit(std::uint32_t button) {
  switch (button) {
    case 1: return 0x1;
    case 3: return 0x2;
    case 2: return 0x4;
    default: return 0;
  }
}

void stamp_input(tiles::Instant now) { *tiles::lock_last_input() = now; }

// The accelerator bit of a modifier key, by virtual-key code (either side); 0 for other keys.
std::uint32_t modifier_bit(std::uint32_t vk) {
  switch (vk & 0xFFFF) {
    case 0x10:  // VK_SHIFT
    case 0xA0:
    case 0xA1: return shell::modifier::shift;
    case 0x11:  // VK_CONTROL
    case 0xA2:
    case 0xA3: return shell::modifier::ctrl;
    case 0x12:  // VK_MENU
    case 0xA4:
    case 0xA5: return shell::modifier::alt;
    case 0x5B:  // VK_LWIN
    case 0x5C: return shell::modifier::super;
    default: return 0;
  }
}

}  // namespace

bool is_modifier_key(std::uint32_t vk) { return modifier_bit(vk) != 0; }

void InputGuard::handle(const desktop::DesktopEvent& event, tiles::Instant now) {
  if (event.kind != EventKind::key && event.kind != EventKind::button) return;
  if (event.held != 0) {
    held(event, now);
  } else if (event.kind == EventKind::key) {
    follow_modifier(event);
    observed_key(event, now);
  } else {
    observed_button(event, now);
  }
}

std::optional<tiles::Instant> InputGuard::follow_entries(tiles::Instant now) {
  std::optional<tiles::Instant> newest;
  for (const auto& entry : young_guard_entries(now)) {
    if (!newest || entry.since > *newest) newest = entry.since;
  }
  const bool hold = newest.has_value();
  // Renewed while entries are young: the desktop lets go by itself when nobody renews.
  if (hold || m_holding) {
    if (auto held = m_desktop.hold_input(hold); !held) {
      if (hold && !m_hold_refused) log_error("guard: input not held", held.error());
      m_hold_refused = true;
      m_holding = false;
      tiles::report_guard_hold(std::nullopt, true);
      return newest ? std::optional(*newest + tiles::guard_span) : std::nullopt;
    }
    m_holding = hold;
    tiles::report_guard_hold(newest);
  }
  return newest ? std::optional(*newest + tiles::guard_span) : std::nullopt;
}

void InputGuard::observed_key(const desktop::DesktopEvent& event, tiles::Instant now) {
  // Key releases and keys that software sends are never looked at.
  if (!event.down || event.injected) return;
  stamp_input(now);
  Decision decision{EventKind::key, event.time, event.code, false, desktop::no_window};
  if (is_modifier_key(event.code)) return remember(decision);
  if (const WindowId table = guarded_for_key(m_desktop, now); table != desktop::no_window) {
    decision.drop = true;
    decision.table = table;
    // A hook hotkey's key is held by another client, so no grab of the guard holds it: what is
    // dropped is its action, and that is said here.
    if (!hotkeys::hotkeys_paused() && hotkeys::hook_hotkey_action(event.code, modifiers_held())) {
      log_line("guard: key " + hex(event.code) + " dropped, table " + hex(table) + " just came under the player");
      decision.logged = true;
    }
    return remember(decision);
  }
  if (hotkeys::hotkeys_paused()) return remember(decision);
  const auto action = hotkeys::hook_hotkey_action(event.code, modifiers_held());
  const auto app = action ? hotkeys::hotkey_app() : std::nullopt;
  if (!action || !app) return remember(decision);
  if (auto posted = hotkeys::post_hotkey_action(*app, *action); !posted) {
    log_error("hotkey " + *action + " not run", posted.error());
  }
  // The key is the hotkey's: dropped whether or not its action could be handed over.
  decision.drop = true;
  remember(decision);
}

void InputGuard::observed_button(const desktop::DesktopEvent& event, tiles::Instant now) {
  const std::uint32_t bit = button_bit(event.code);
  if (bit == 0 || event.injected) return;
  stamp_input(now);
  if (!event.down) {
    // The release of a dropped press goes with it (the desktop drops it).
    m_swallowed.fetch_and(~bit);
    return;
  }
  Decision decision{EventKind::button, event.time, event.code, false, desktop::no_window};
  if (const WindowId table = guarded_for_click(m_desktop, event.at, now); table != desktop::no_window) {
    decision.drop = true;
    decision.table = table;
  }
  remember(decision);
}

void InputGuard::held(const desktop::DesktopEvent& event, tiles::Instant now) {
  std::optional<Decision> decision = event.injected ? std::nullopt : recall(event);
  if (!decision && !event.injected && event.down) {
    // Its observed twin was missed: the guard's own rule alone (no stamp, no hotkey).
    decision = Decision{event.kind, event.time, event.code, false, desktop::no_window};
    if (event.kind == EventKind::key && !is_modifier_key(event.code)) {
      decision->table = guarded_for_key(m_desktop, now);
    } else if (event.kind == EventKind::button && button_bit(event.code) != 0) {
      decision->table = guarded_for_click(m_desktop, event.at, now);
    }
    decision->drop = decision->table != desktop::no_window;
  }
  if (!decision || !decision->drop) {
    m_desktop.settle(event.held, true);
    return;
  }
  if (event.kind == EventKind::button) {
    m_swallowed.fetch_or(button_bit(event.code));
    log_line("guard: click dropped, table " + hex(decision->table) + " just came under the player");
  } else if (decision->table != desktop::no_window && !decision->logged) {
    log_line("guard: key " + hex(event.code) + " dropped, table " + hex(decision->table) +
             " just came under the player");
  }
  m_desktop.settle(event.held, false);
}

std::uint32_t InputGuard::modifiers_held() const {
  std::uint32_t bits = 0;
  for (const std::uint32_t vk : m_modifiers_down) bits |= modifier_bit(vk);
  return bits;
}

void InputGuard::follow_modifier(const desktop::DesktopEvent& event) {
  // Software's modifiers count as well: they are down for every program.
  if (modifier_bit(event.code) == 0) return;
  if (event.down) {
    m_modifiers_down.insert(event.code);
  } else {
    m_modifiers_down.erase(event.code);
  }
}

void InputGuard::remember(Decision decision) {
  m_decisions[m_next] = decision;
  m_next = (m_next + 1) % m_decisions.size();
}

std::optional<InputGuard::Decision> InputGuard::recall(const desktop::DesktopEvent& event) const {
  for (const Decision& decision : m_decisions) {
    // A button's number may differ between the two reports (the pointer's button map): the
    // time and the kind tie them.
    if (decision.kind == event.kind && decision.time == event.time &&
        (event.kind == EventKind::button || decision.code == event.code) && decision.time != 0) {
      return decision;
    }
  }
  return std::nullopt;
}

}  // namespace selvanite::pop
