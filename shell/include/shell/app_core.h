#pragma once
// The backend behind AppHandle and Window. The GTK shell implements it; tests of application code
// use shell::testing::FakeApp (shell/testing/fake_app.h), which records windows and events.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "shell/app.h"

namespace shell {

enum class WindowOp {
  Show,
  Hide,
  Minimize,
  Unminimize,
  Maximize,
  Unmaximize,
  ToggleMaximize,
  SetFocus,
  Close,
  Destroy,
  StartDragging,
};

class AppCore : public std::enable_shared_from_this<AppCore> {
 public:
  virtual ~AppCore() = default;

  [[nodiscard]] virtual const Context& context() const = 0;
  [[nodiscard]] virtual const std::vector<std::string>& args() const = 0;

  [[nodiscard]] virtual bool has_window(std::string_view label) const = 0;
  [[nodiscard]] virtual std::vector<std::string> window_labels() const = 0;
  virtual Result<void> create_window(WindowOptions options) = 0;

  virtual Result<void> window_op(std::string_view label, WindowOp op) = 0;
  virtual Result<void> set_title(std::string_view label, std::string title) = 0;
  virtual Result<void> set_position(std::string_view label, Position position) = 0;
  virtual Result<void> set_size(std::string_view label, Size size) = 0;
  virtual Result<void> set_physical_bounds(std::string_view label, Bounds bounds) = 0;
  virtual Result<void> start_resize_dragging(std::string_view label, std::string_view edge) = 0;
  [[nodiscard]] virtual Result<std::string> title(std::string_view label) = 0;
  [[nodiscard]] virtual Result<bool> is_maximized(std::string_view label) = 0;
  [[nodiscard]] virtual Result<bool> is_minimized(std::string_view label) = 0;
  [[nodiscard]] virtual Result<bool> is_visible(std::string_view label) = 0;
  [[nodiscard]] virtual Result<bool> is_focused(std::string_view label) = 0;
  [[nodiscard]] virtual Result<Bounds> outer_bounds(std::string_view label) = 0;
  [[nodiscard]] virtual Result<Size> inner_size(std::string_view label) = 0;
  [[nodiscard]] virtual Result<double> scale_factor(std::string_view label) = 0;
  virtual Result<void> set_ignore_cursor_events(std::string_view label, bool ignore) = 0;
  virtual Result<void> set_input_region(std::string_view label, std::vector<Bounds> region) = 0;
  virtual Result<void> set_drawn_region(std::string_view label, std::vector<Bounds> region) = 0;
  [[nodiscard]] virtual Result<std::uint64_t> native_handle(std::string_view label) = 0;
  virtual Result<void> on_window_event(std::string_view label, WindowEventHandler handler) = 0;
  // The window a quit signal closes; a backend that hears no signals fails.
  virtual Result<void> close_on_quit_signal(std::string_view label) {
    (void)label;
    return selvanite::fail("quit signals are not heard here");
  }
  // The options the window was built with; a backend that does not keep them fails.
  [[nodiscard]] virtual Result<WindowOptions> window_options(std::string_view label) {
    (void)label;
    return selvanite::fail("window options are not kept");
  }

  virtual Result<void> emit_to(std::string_view label, std::string_view event, const Json& payload) = 0;
  virtual Result<void> emit_all(std::string_view event, const Json& payload) = 0;

  virtual Result<void> run_on_main_thread(std::function<void()> work) = 0;
  [[nodiscard]] virtual bool on_main_thread() const = 0;
  virtual void spawn_task(std::function<void()> work) = 0;
  virtual void exit(int code) = 0;

  [[nodiscard]] virtual Result<std::filesystem::path> app_data_dir() const = 0;
  [[nodiscard]] virtual Result<std::filesystem::path> app_log_dir() const = 0;

  // The state registry and the plugin list are the same for every backend.
  void add_state(std::type_index type, std::shared_ptr<void>&& state);
  [[nodiscard]] void* find_state(std::type_index type) const;
  void add_plugin(std::type_index type, void* plugin);
  [[nodiscard]] void* find_plugin(std::type_index type) const;

 private:
  struct Registry;
  std::shared_ptr<Registry> m_registry = make_registry();
  static std::shared_ptr<Registry> make_registry();
};

}  // namespace shell
