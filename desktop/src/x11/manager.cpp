#include "x11/manager.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace desktop::x11 {
namespace {

// The names that mutter and the desktops built on it write on their check window.
bool lifting_manager(std::string_view name) {
  constexpr std::array<std::string_view, 4> family{"Mutter", "GNOME Shell", "Muffin", "Budgie"};
  return std::ranges::any_of(family,
                             [&](std::string_view member) { return name.find(member) != std::string_view::npos; });
}

}  // namespace

void ManagerSupport::follow(Connection& c) {
  xcb_connection_t* x = c.xcb();
  const Property check =
      take_property(x, xcb_get_property(x, 0, c.root(), c.atoms().net_supporting_wm_check, XCB_ATOM_WINDOW, 0, 1));
  const xcb_window_t now = check.cards.empty() ? 0 : check.cards[0];
  if (m_read && now == m_check) {
    return;
  }
  m_read = true;
  m_check = now;
  m_restore_ignored = false;
  m_supported.clear();
  m_lifts_unmanaged = false;
  if (now == 0) {
    return;
  }
  const Property name =
      take_property(x, xcb_get_property(x, 0, now, c.atoms().net_wm_name, c.atoms().utf8_string, 0, 64));
  m_lifts_unmanaged = lifting_manager(name.bytes);
  const Property list =
      take_property(x, xcb_get_property(x, 0, c.root(), c.atoms().net_supported, XCB_ATOM_ATOM, 0, 1u << 12));
  m_supported = list.cards;
  std::ranges::sort(m_supported);
}

bool ManagerSupport::supports(Connection& c, xcb_atom_t atom) {
  follow(c);
  return std::ranges::binary_search(m_supported, atom);
}

void ManagerSupport::note_restore_ignored(Connection& c) {
  follow(c);
  m_restore_ignored = true;
}

bool ManagerSupport::ignores_restore(Connection& c) {
  follow(c);
  return m_restore_ignored;
}

bool ManagerSupport::lifts_unmanaged(Connection& c) {
  follow(c);
  return m_lifts_unmanaged;
}

}  // namespace desktop::x11
