#pragma once
// The application handle: a cheap, copyable reference to the running application, usable from any
// thread. Window operations forward themselves to the event-loop thread and wait for the result
// there; the event-loop thread never waits on another thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "base/error.h"
#include "shell/geometry.h"
#include "shell/state.h"
#include "shell/window_options.h"

namespace shell {

using Json = nlohmann::json;
using selvanite::Error;
using selvanite::Result;

struct Context;
class AppCore;

enum class WindowEventKind { CloseRequested, Focused, FocusLost, Destroyed };

struct WindowEvent {
  WindowEventKind kind;
  // A close-requested handler sets this to keep the window open.
  bool prevent_close = false;
};

using WindowEventHandler = std::function<void(WindowEvent&)>;

// A window named by its label. Every method may be called from any thread; a window that is gone
// answers with an error.
class Window {
 public:
  Window(std::shared_ptr<AppCore> core, std::string label);

  [[nodiscard]] const std::string& label() const { return m_label; }

  Result<void> show() const;
  Result<void> hide() const;
  Result<void> minimize() const;
  Result<void> unminimize() const;
  Result<void> maximize() const;
  Result<void> unmaximize() const;
  Result<void> toggle_maximize() const;
  Result<void> set_focus() const;
  Result<void> close() const;    // a close request: close-requested handlers run first
  Result<void> destroy() const;  // closes without asking the handlers
  Result<void> set_title(std::string title) const;
  Result<void> set_position(Position position) const;  // outer position, screen pixels
  Result<void> set_size(Size size) const;              // inner size, logical pixels
  // Moves the window's outer corner to (x, y) and then gives its inner area width x height, all
  // in physical pixels, in one request: for windows without a frame (overlays), whose inner area
  // then covers exactly these bounds.
  Result<void> set_physical_bounds(Bounds bounds) const;
  Result<void> start_dragging() const;
  // Begins a resize from an edge: "n", "s", "e", "w", "ne", "nw", "se", "sw".
  Result<void> start_resize_dragging(std::string_view edge) const;

  [[nodiscard]] Result<std::string> title() const;
  [[nodiscard]] Result<bool> is_maximized() const;
  [[nodiscard]] Result<bool> is_minimized() const;
  [[nodiscard]] Result<bool> is_visible() const;
  [[nodiscard]] Result<bool> is_focused() const;
  [[nodiscard]] Result<Bounds> outer_bounds() const;
  [[nodiscard]] Result<Size> inner_size() const;
  [[nodiscard]] Result<double> scale_factor() const;

  // Mouse input passes through the whole window (true) or is taken normally (false).
  Result<void> set_ignore_cursor_events(bool ignore) const;
  // Mouse input is taken only inside these rectangles (physical pixels from the window's inner
  // corner); empty: nowhere. Pointer grabs that began inside (a drag) go on outside.
  Result<void> set_input_region(std::vector<Bounds> region) const;
  // Where a window with an alpha channel draws (physical pixels from its inner corner). While no
  // compositing manager blends its clear areas with what lies beneath, the window exists only
  // there, so that the clear rest shows what lies beneath instead of black; with one, everywhere.
  Result<void> set_drawn_region(std::vector<Bounds> region) const;

  // The native window id (the X window id of the toplevel).
  [[nodiscard]] Result<std::uint64_t> native_handle() const;

  // Sends an event to this window's page.
  Result<void> emit(std::string_view event, const Json& payload) const;

  // Adds a listener for this window's events; it runs on the event-loop thread.
  Result<void> on_event(WindowEventHandler handler) const;

  // A quit signal (SIGTERM, SIGINT: a logout, a shutdown, Ctrl-C) asks this window to close, as
  // its close button does, and the application then ends with 0 if the close did not end it.
  Result<void> close_on_quit_signal() const;

 private:
  std::shared_ptr<AppCore> m_core;
  std::string m_label;
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppCore> core);

  [[nodiscard]] const Context& context() const;
  // The process's command line, the program path first.
  [[nodiscard]] const std::vector<std::string>& args() const;

  [[nodiscard]] std::optional<Window> get_window(std::string_view label) const;
  [[nodiscard]] std::vector<std::string> window_labels() const;
  // Builds a window; from another thread this waits until the event-loop thread has built it.
  Result<Window> create_window(WindowOptions options) const;

  Result<void> emit_to(std::string_view label, std::string_view event, const Json& payload) const;
  Result<void> emit_all(std::string_view event, const Json& payload) const;

  // Queues work for the event-loop thread and returns at once; an error when the loop has ended.
  Result<void> run_on_main_thread(std::function<void()> work) const;
  [[nodiscard]] bool on_main_thread() const;
  // Runs work on the task pool (commands that run as tasks, blocking work).
  void spawn_task(std::function<void()> work) const;

  // Asks the event loop to end; the process exits with the code.
  void exit(int code) const;

  // Per-user folders for the application identifier.
  [[nodiscard]] Result<std::filesystem::path> app_data_dir() const;
  [[nodiscard]] Result<std::filesystem::path> app_log_dir() const;

  // Managed state, registered once by type. Looking a type up before it was registered ends the
  // process with "state() called before manage() for " and the type's name.
  template <class T>
  void manage(T value) const {
    add_state(typeid(T), std::make_shared<Managed<T>>(std::move(value)));
  }
  template <class T>
  [[nodiscard]] Managed<T>& state() const {
    return *static_cast<Managed<T>*>(find_state(typeid(T)));
  }
  template <class T>
  [[nodiscard]] Locked<T> lock() const {
    return state<T>().lock();
  }

  // A registered plugin by type, or null.
  template <class P>
  [[nodiscard]] P* plugin() const {
    return static_cast<P*>(find_plugin(typeid(P)));
  }

  [[nodiscard]] const std::shared_ptr<AppCore>& core() const { return m_core; }

 private:
  void add_state(std::type_index type, std::shared_ptr<void> state) const;
  [[nodiscard]] void* find_state(std::type_index type) const;
  [[nodiscard]] void* find_plugin(std::type_index type) const;

  std::shared_ptr<AppCore> m_core;
};

}  // namespace shell
