#include "gtk/core_commands.h"

#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include "base/json_reader.h"
#include "gtk/resize_edges.h"
#include "shell/app_core.h"
#include "shell/context.h"

namespace shell::gtk {
namespace {

using selvanite::Result;

// Answers a command's result: its value, or its error's text as the rejection.
template <class T>
void answer(Responder& responder, const Result<T>& result) {
  if (!result) {
    responder.reject(result.error().text);
  } else if constexpr (std::is_void_v<T>) {
    responder.answer(nullptr);
  } else {
    responder.answer(Json(*result));
  }
}

// A string argument, or the argument error in the dispatcher's wording.
Result<std::string> text_arg(const CoreCall& call, std::string_view key) {
  const std::string full = "plugin:" + std::string(call.plugin) + "|" + std::string(call.command);
  auto error = [&](const std::string& reason) {
    return selvanite::fail("invalid args `" + std::string(key) + "` for command `" + full + "`: " + reason);
  };
  if (!call.args.is_object() || !call.args.contains(key)) {
    return error("command " + full + " missing required key " + std::string(key));
  }
  const Json& value = call.args.at(key);
  if (!value.is_string()) return error(selvanite::json_reader::invalid_type(value, "a string"));
  return value.get<std::string>();
}

Json size_json(Size size) { return {{"width", size.width}, {"height", size.height}}; }

Result<Size> physical_inner_size(const Window& window) {
  auto size = window.inner_size();
  if (!size) return size;
  auto scale = window.scale_factor();
  if (!scale) return std::unexpected(scale.error());
  return Size{static_cast<std::int32_t>(std::lround(size->width * *scale)),
              static_cast<std::int32_t>(std::lround(size->height * *scale))};
}

Result<Json> option_flag(const Window& window, const AppHandle& app, bool (*read)(const WindowOptions&)) {
  auto options = app.core()->window_options(window.label());
  if (!options) return std::unexpected(options.error());
  return Json(read(*options));
}

bool handle_window(CoreCall& call) {
  // Window commands act on the calling window; naming another one is refused.
  if (call.args.is_object() && call.args.contains("label")) {
    const Json& label = call.args.at("label");
    if (!label.is_string() || label.get<std::string>() != call.window_label) {
      call.responder.reject("window commands act on the calling window only");
      return true;
    }
  }
  auto found = call.app.get_window(call.window_label);
  if (!found) {
    call.responder.reject("window not found");
    return true;
  }
  const Window& window = *found;
  const std::string_view command = call.command;
  Responder& out = call.responder;

  using Op = Result<void> (Window::*)() const;
  static constexpr std::array<std::pair<std::string_view, Op>, 12> ops{{
      {"show", &Window::show},
      {"hide", &Window::hide},
      {"minimize", &Window::minimize},
      {"unminimize", &Window::unminimize},
      {"maximize", &Window::maximize},
      {"unmaximize", &Window::unmaximize},
      {"toggle_maximize", &Window::toggle_maximize},
      {"internal_toggle_maximize", &Window::toggle_maximize},
      {"set_focus", &Window::set_focus},
      {"close", &Window::close},
      {"destroy", &Window::destroy},
      {"start_dragging", &Window::start_dragging},
  }};
  for (const auto& [name, op] : ops) {
    if (name != command) continue;
    answer(out, (window.*op)());
    return true;
  }

  using Query = Result<bool> (Window::*)() const;
  static constexpr std::array<std::pair<std::string_view, Query>, 4> queries{{
      {"is_maximized", &Window::is_maximized},
      {"is_minimized", &Window::is_minimized},
      {"is_visible", &Window::is_visible},
      {"is_focused", &Window::is_focused},
  }};
  for (const auto& [name, query] : queries) {
    if (name != command) continue;
    answer(out, (window.*query)());
    return true;
  }

  using Read = bool (*)(const WindowOptions&);
  static constexpr std::array<std::pair<std::string_view, Read>, 6> flags{{
      {"is_decorated", [](const WindowOptions& o) { return o.decorations; }},
      {"is_resizable", [](const WindowOptions& o) { return o.resizable; }},
      {"is_maximizable", [](const WindowOptions& o) { return o.maximizable; }},
      {"is_minimizable", [](const WindowOptions& o) { return o.minimizable; }},
      {"is_closable", [](const WindowOptions& o) { return o.closable; }},
      {"is_always_on_top", [](const WindowOptions& o) { return o.always_on_top; }},
  }};
  for (const auto& [name, read] : flags) {
    if (name != command) continue;
    answer(out, option_flag(window, call.app, read));
    return true;
  }

  if (command == "is_fullscreen") {
    out.answer(false);
  } else if (command == "is_enabled") {
    out.answer(true);
  } else if (command == "title") {
    answer(out, window.title());
  } else if (command == "set_title") {
    auto title = text_arg(call, "value");
    if (!title) {
      out.reject(title.error().text);
      return true;
    }
    answer(out, window.set_title(std::move(*title)));
  } else if (command == "start_resize_dragging") {
    auto edge = text_arg(call, "value");
    if (!edge) {
      out.reject(edge.error().text);
      return true;
    }
    if (!parse_edge(*edge)) {
      out.reject("unknown resize edge: " + *edge);
      return true;
    }
    answer(out, window.start_resize_dragging(*edge));
  } else if (command == "scale_factor") {
    answer(out, window.scale_factor());
  } else if (command == "inner_size" || command == "outer_size") {
    auto size = physical_inner_size(window);
    if (!size) {
      out.reject(size.error().text);
      return true;
    }
    if (command == "outer_size") {
      auto bounds = window.outer_bounds();
      if (!bounds) {
        out.reject(bounds.error().text);
        return true;
      }
      size = Size{bounds->width, bounds->height};
    }
    out.answer(size_json(*size));
  } else if (command == "inner_position" || command == "outer_position") {
    auto bounds = window.outer_bounds();
    if (!bounds) {
      out.reject(bounds.error().text);
      return true;
    }
    out.answer(Json{{"x", bounds->x}, {"y", bounds->y}});
  } else if (command == "theme") {
    auto options = call.app.core()->window_options(window.label());
    if (!options) {
      out.reject(options.error().text);
      return true;
    }
    out.answer(options->theme == Theme::Dark ? "dark" : "light");
  } else if (command == "get_all_windows") {
    out.answer(Json(call.app.window_labels()));
  } else {
    return false;
  }
  return true;
}

bool handle_event(CoreCall& call) {
  auto event = text_arg(call, "event");
  if (!event) {
    if (call.command != "listen" && call.command != "unlisten" && call.command != "emit" && call.command != "emit_to") {
      return false;
    }
    call.responder.reject(event.error().text);
    return true;
  }
  if (!valid_event_name(*event)) {
    call.responder.reject("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    return true;
  }
  const Json payload = call.args.is_object() && call.args.contains("payload") ? call.args.at("payload") : Json();

  if (call.command == "listen") {
    call.responder.answer(call.events.listen(call.window_label, *event));
  } else if (call.command == "unlisten") {
    const Json* id = call.args.contains("eventId") ? &call.args.at("eventId") : nullptr;
    if (id == nullptr || !id->is_number_unsigned()) {
      call.responder.reject("invalid args `eventId` for command `plugin:event|unlisten`: " +
                            (id == nullptr ? std::string("command plugin:event|unlisten missing "
                                                         "required key eventId")
                                           : selvanite::json_reader::invalid_type(*id, "an unsigned integer")));
      return true;
    }
    call.events.unlisten(call.window_label, *event, id->get<std::uint64_t>());
    call.responder.answer(nullptr);
  } else if (call.command == "emit") {
    answer(call.responder, call.app.emit_all(*event, payload));
  } else if (call.command == "emit_to") {
    // The target: a window label, or an object naming one ({"label": …}).
    const Json target = call.args.contains("target") ? call.args.at("target") : Json();
    std::string label;
    if (target.is_string()) {
      label = target.get<std::string>();
    } else if (target.is_object() && target.contains("label") && target.at("label").is_string()) {
      label = target.at("label").get<std::string>();
    } else {
      call.responder.reject(
          "invalid args `target` for command `plugin:event|emit_to`: a window "
          "label is expected");
      return true;
    }
    answer(call.responder, call.app.emit_to(label, *event, payload));
  } else {
    return false;
  }
  return true;
}

bool handle_app(CoreCall& call) {
  const Context& context = call.app.context();
  const std::string_view command = call.command;
  if (command == "version" || command == "shell_version") {
    call.responder.answer(context.version.text());
  } else if (command == "name") {
    call.responder.answer(context.product_name);
  } else if (command == "identifier") {
    call.responder.answer(context.identifier);
  } else if (command == "bundle_type" || command == "register_listener" || command == "remove_listener") {
    call.responder.answer(nullptr);  // no bundle type; the application sends no events of its own to pages
  } else if (command == "supports_multiple_windows") {
    call.responder.answer(true);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool is_core_plugin(std::string_view plugin) { return plugin == "window" || plugin == "event" || plugin == "app"; }

bool handle_core_command(CoreCall& call) {
  if (call.plugin == "window") return handle_window(call);
  if (call.plugin == "event") return handle_event(call);
  if (call.plugin == "app") return handle_app(call);
  return false;
}

}  // namespace shell::gtk
