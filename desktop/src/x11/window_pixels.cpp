#include "x11/window_pixels.h"

#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "x11/pixels.h"

namespace desktop::x11 {
namespace {

using Clock = std::chrono::steady_clock;

// How long a client may take to repaint what the redirection exposed: past it, the image is read
// as it stands (a client that does not answer shows what the screen showed there). Once the client
// has begun to repaint, what it has not drawn a moment later is taken as drawn already: the server
// itself fills an exposed region with the window's background before the Expose.
constexpr std::chrono::milliseconds repaint_wait{500};
constexpr std::chrono::milliseconds repaint_grace{50};

bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The window's place on the screen (inside its border) and its border's width; none when gone.
struct Placed {
  Rect area;
  std::int32_t border = 0;
};

std::optional<Placed> placed(Connection& c, xcb_window_t window) {
  xcb_connection_t* x = c.xcb();
  const auto geometry_cookie = xcb_get_geometry(x, window);
  const auto origin_cookie = xcb_translate_coordinates(x, window, c.root(), 0, 0);
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, geometry_cookie, nullptr));
  Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(x, origin_cookie, nullptr));
  if (!geometry || !origin) return std::nullopt;
  return Placed{{origin->dst_x, origin->dst_y, geometry->width, geometry->height}, geometry->border_width};
}

// The window's own image of each area (window coordinates), on a connection opened for it; none
// where it cannot be had. Closing the connection ends the redirection and frees what was made.
std::vector<std::optional<Pixels>> own_image(const std::string& display, xcb_window_t window, std::int32_t border,
                                             const std::vector<std::optional<Rect>>& areas) {
  std::vector<std::optional<Pixels>> read(areas.size());
  auto opened = Connection::open(display);
  if (!opened) return read;
  Connection& c = **opened;
  Display* dpy = c.display();
  int composite_event = 0;
  int composite_error = 0;
  int major = 0;
  int minor = 2;
  int damage_event = 0;
  int damage_error = 0;
  if (XCompositeQueryExtension(dpy, &composite_event, &composite_error) == 0 ||
      XCompositeQueryVersion(dpy, &major, &minor) == 0 || (major == 0 && minor < 2) ||
      XDamageQueryExtension(dpy, &damage_event, &damage_error) == 0) {
    return read;
  }
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(dpy, window, &attributes) == 0 || attributes.map_state != IsViewable) return read;

  // Where the redirection exposes the window (what other windows covered: the server sends the
  // client Expose), the new image holds what the screen showed until the client repaints. This
  // connection hears the same Expose and, after it, the damage of the repaint.
  XSelectInput(dpy, window, ExposureMask);
  const Damage damage = XDamageCreate(dpy, window, XDamageReportRawRectangles);
  XCompositeRedirectWindow(dpy, window, CompositeRedirectAutomatic);
  XSync(dpy, False);

  std::vector<bool> waiting(areas.size(), false);
  bool exposed = false;
  bool repainting = false;
  auto deadline = Clock::now() + repaint_wait;
  const auto take = [&] {
    while (XPending(dpy) > 0) {
      XEvent event{};
      XNextEvent(dpy, &event);
      if (event.type == Expose && event.xexpose.window == window) {
        exposed = true;
        const Rect region{event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height};
        for (std::size_t i = 0; i < areas.size(); ++i) {
          if (areas[i] && overlaps(*areas[i], region)) waiting[i] = true;
        }
      } else if (event.type == damage_event + XDamageNotify && exposed) {
        if (!repainting) {
          repainting = true;
          deadline = std::min(deadline, Clock::now() + repaint_grace);
        }
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        const Rect repainted{notify.area.x, notify.area.y, notify.area.width, notify.area.height};
        for (std::size_t i = 0; i < areas.size(); ++i) {
          if (areas[i] && overlaps(*areas[i], repainted)) waiting[i] = false;
        }
      }
    }
  };
  take();
  while (std::ranges::any_of(waiting, std::identity{})) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) < 0) break;
    take();
  }

  const Pixmap image = XCompositeNameWindowPixmap(dpy, window);
  XSync(dpy, False);
  const auto visual = static_cast<xcb_visualid_t>(XVisualIDFromVisual(attributes.visual));
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (!areas[i]) continue;
    const Rect in_image{areas[i]->x + border, areas[i]->y + border, areas[i]->width, areas[i]->height};
    auto pixels = read_drawable_pixels(c, static_cast<xcb_drawable_t>(image), visual, in_image);
    if (pixels) read[i] = std::move(*pixels);
  }
  XFreePixmap(dpy, image);
  XDamageDestroy(dpy, damage);
  XSync(dpy, False);
  return read;
}

}  // namespace

std::vector<selvanite::Result<Pixels>> read_window_pixels(Connection& c, xcb_window_t window,
                                                          std::span<const Rect> areas) {
  // Each area in the window's coordinates, when it lies wholly on the window.
  std::vector<std::optional<Rect>> on_window(areas.size());
  bool any = false;
  if (const auto where = window != 0 ? placed(c, window) : std::nullopt) {
    for (std::size_t i = 0; i < areas.size(); ++i) {
      const Rect& a = areas[i];
      const Rect& w = where->area;
      if (a.width > 0 && a.height > 0 && a.width <= 0x7fff && a.height <= 0x7fff && w.contains({a.x, a.y}) &&
          w.contains({a.x + a.width - 1, a.y + a.height - 1})) {
        on_window[i] = Rect{a.x - w.x, a.y - w.y, a.width, a.height};
        any = true;
      }
    }
    if (any) {
      const char* name = DisplayString(c.display());
      auto own = own_image(name != nullptr ? name : "", window, where->border, on_window);
      std::vector<selvanite::Result<Pixels>> read;
      read.reserve(areas.size());
      for (std::size_t i = 0; i < areas.size(); ++i) {
        if (own[i]) {
          read.emplace_back(std::move(*own[i]));
        } else {
          read.push_back(read_screen_pixels(c, areas[i]));
        }
      }
      return read;
    }
  }
  std::vector<selvanite::Result<Pixels>> read;
  read.reserve(areas.size());
  for (const Rect& area : areas) read.push_back(read_screen_pixels(c, area));
  return read;
}

}  // namespace desktop::x11
