#include "hud/opponent_window.h"

#include <algorithm>
#include <limits>

#include "base/log.h"

namespace selvanite::hud {
namespace {

std::string text_member(const Json& target, const char* key) {
  if (!target.is_object()) return {};
  const auto found = target.find(key);
  return found != target.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::int32_t clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Hides the window when it loses the focus.
shell::WindowEventHandler hide_on_blur(const shell::Window& window) {
  return [window](shell::WindowEvent& event) {
    if (event.kind == shell::WindowEventKind::FocusLost) (void)window.hide();
  };
}

}  // namespace

OpponentLook opponent_look(const Json& target) {
  OpponentLook look;
  look.title = text_member(target, "label") + " \u00b7 " + text_member(target, "site");
  const auto member = [&](const char* key) -> const Json* {
    if (!target.is_object()) return nullptr;
    const auto found = target.find(key);
    return found == target.end() ? nullptr : &*found;
  };
  const Json* results = member("results");
  const Json* postflop = member("postflop");
  if (results && results->is_boolean() && results->get<bool>()) {
    look.width = 1040;
    look.height = 760;
  } else if (postflop && postflop->is_object()) {
    look.width = 900;
    look.height = 430;
  } else {
    look.width = 660;
    look.height = 620;
  }
  return look;
}

shell::WindowOptions opponent_window_options(const OpponentLook& look) {
  shell::WindowOptions options;
  options.label = opponent_label;
  options.page = opponent_page;
  options.title = look.title;
  options.width = look.width;
  options.height = look.height;
  options.always_on_top = true;
  options.skip_taskbar = true;
  options.visible = false;
  options.transparent = false;
  options.focus = true;
  options.center = false;
  return options;
}

std::optional<shell::Position> opponent_position(desktop::Point cursor, shell::Size outer,
                                                 const std::vector<desktop::Monitor>& monitors) {
  const auto monitor = std::find_if(monitors.begin(), monitors.end(),
                                    [&](const desktop::Monitor& m) { return m.rect.contains(cursor); });
  if (monitor == monitors.end()) return std::nullopt;
  const std::int64_t mx = monitor->rect.x, my = monitor->rect.y;
  const std::int64_t right = mx + monitor->rect.width, bottom = my + monitor->rect.height;
  std::int64_t x = std::int64_t{cursor.x} + cursor_offset;
  if (x + outer.width > right) x = std::max(mx, std::int64_t{cursor.x} - cursor_offset - outer.width);
  std::int64_t y = std::int64_t{cursor.y} + cursor_offset;
  if (y + outer.height > bottom) y = std::max(my, bottom - outer.height);
  return shell::Position{clamp32(x), clamp32(y)};
}

void open_opponent(const shell::AppHandle& app, const Json& target, desktop::Desktop* desktop) {
  lock_hud(app)->opponent = target;
  const OpponentLook look = opponent_look(target);

  std::optional<shell::Window> window = app.get_window(opponent_label);
  if (window) {
    (void)window->set_title(look.title);
    (void)window->set_size(shell::Size{look.width, look.height});
    (void)window->emit("opponent", target);
  } else {
    auto built = app.create_window(opponent_window_options(look));
    if (!built) {
      log_error("opponent window not opened", built.error());
      return;
    }
    window = *built;
    (void)window->on_event(hide_on_blur(*window));
  }

  if (desktop) {
    const auto pointer = desktop->pointer();
    const auto outer = window->outer_bounds();
    if (pointer && outer) {
      const auto at = opponent_position(pointer->at, shell::Size{outer->width, outer->height}, desktop->monitors());
      if (at) (void)window->set_position(*at);
    }
  }
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
}

}  // namespace selvanite::hud
