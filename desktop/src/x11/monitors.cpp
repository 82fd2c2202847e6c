#include "x11/monitors.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "desktop/geometry.h"

namespace desktop::x11 {
namespace {

// The strut of each client, from its partial strut or else its legacy one.
std::vector<Strut> read_struts(Connection& c, const Property& clients, Rect screen) {
  const Atoms& atoms = c.atoms();
  std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
  for (const std::uint32_t w : clients.cards) {
    cookies.emplace_back(xcb_get_property(c.xcb(), 0, w, atoms.net_wm_strut_partial, XCB_ATOM_CARDINAL, 0, 12),
                         xcb_get_property(c.xcb(), 0, w, atoms.net_wm_strut, XCB_ATOM_CARDINAL, 0, 4));
  }
  std::vector<Strut> struts;
  for (const auto& [partial_cookie, legacy_cookie] : cookies) {
    const Property partial = take_property(c.xcb(), partial_cookie);
    const Property legacy = take_property(c.xcb(), legacy_cookie);
    // A partial strut wins over the legacy one of the same window.
    const Property& chosen = partial.cards.size() == 12 ? partial : legacy;
    const std::vector<long> values(chosen.cards.begin(), chosen.cards.end());
    if (const auto strut = strut_from(values, screen)) {
      struts.push_back(*strut);
    }
  }
  return struts;
}

}  // namespace

std::vector<Monitor> read_monitors(Connection& c) {
  // Few round trips: the root's size and the client list travel with the monitor request, the
  // monitors' names with the clients' struts.
  const auto root_cookie = xcb_get_geometry(c.xcb(), c.root());
  const auto clients_cookie =
      xcb_get_property(c.xcb(), 0, c.root(), c.atoms().net_client_list, XCB_ATOM_WINDOW, 0, 1u << 16);
  xcb_flush(c.xcb());
  int count = 0;
  XRRMonitorInfo* info = XRRGetMonitors(c.display(), static_cast<Window>(c.root()), True, &count);
  Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c.xcb(), root_cookie, nullptr));
  const Rect screen = root ? Rect{0, 0, root->width, root->height}
                           : Rect{0, 0, c.screen().width_in_pixels, c.screen().height_in_pixels};
  const Property clients = take_property(c.xcb(), clients_cookie);

  std::vector<Monitor> monitors;
  std::vector<xcb_get_atom_name_cookie_t> names;
  for (int i = 0; info != nullptr && i < count; ++i) {
    names.push_back(xcb_get_atom_name(c.xcb(), static_cast<xcb_atom_t>(info[i].name)));
  }
  const std::vector<Strut> struts = read_struts(c, clients, screen);
  for (int i = 0; info != nullptr && i < count; ++i) {
    Reply<xcb_get_atom_name_reply_t> name(
        xcb_get_atom_name_reply(c.xcb(), names[static_cast<std::size_t>(i)], nullptr));
    Monitor m;
    if (name) {
      m.name.assign(xcb_get_atom_name_name(name.get()),
                    static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())));
    }
    m.rect = Rect{info[i].x, info[i].y, info[i].width, info[i].height};
    m.primary = info[i].primary != 0;
    monitors.push_back(std::move(m));
  }
  if (info != nullptr) {
    XRRFreeMonitors(info);
  }
  if (monitors.empty()) {
    monitors.push_back(Monitor{"screen", screen, screen, true});
  }
  if (std::none_of(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; })) {
    const auto origin = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) {
      return m.rect.contains(Point{0, 0});
    });
    (origin != monitors.end() ? *origin : monitors.front()).primary = true;
  }
  for (Monitor& m : monitors) {
    m.work = work_area(m.rect, struts, screen);
  }
  return monitors;
}

}  // namespace desktop::x11
