#include "shell/app.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "base/log.h"
#include "shell/app_core.h"

namespace shell {

Window::Window(std::shared_ptr<AppCore> core, std::string label) : m_core(std::move(core)), m_label(std::move(label)) {}

Result<void> Window::show() const { return m_core->window_op(m_label, WindowOp::Show); }
Result<void> Window::hide() const { return m_core->window_op(m_label, WindowOp::Hide); }
Result<void> Window::minimize() const { return m_core->window_op(m_label, WindowOp::Minimize); }
Result<void> Window::unminimize() const { return m_core->window_op(m_label, WindowOp::Unminimize); }
Result<void> Window::maximize() const { return m_core->window_op(m_label, WindowOp::Maximize); }
Result<void> Window::unmaximize() const { return m_core->window_op(m_label, WindowOp::Unmaximize); }
Result<void> Window::toggle_maximize() const { return m_core->window_op(m_label, WindowOp::ToggleMaximize); }
Result<void> Window::set_focus() const { return m_core->window_op(m_label, WindowOp::SetFocus); }
Result<void> Window::close() const { return m_core->window_op(m_label, WindowOp::Close); }
Result<void> Window::destroy() const { return m_core->window_op(m_label, WindowOp::Destroy); }
Result<void> Window::start_dragging() const { return m_core->window_op(m_label, WindowOp::StartDragging); }
Result<void> Window::start_resize_dragging(std::string_view edge) const {
  return m_core->start_resize_dragging(m_label, edge);
}
Result<void> Window::set_title(std::string title) const { return m_core->set_title(m_label, std::move(title)); }
Result<void> Window::set_position(Position position) const { return m_core->set_position(m_label, position); }
Result<void> Window::set_size(Size size) const { return m_core->set_size(m_label, size); }
Result<void> Window::set_physical_bounds(Bounds bounds) const { return m_core->set_physical_bounds(m_label, bounds); }
Result<std::string> Window::title() const { return m_core->title(m_label); }
Result<bool> Window::is_maximized() const { return m_core->is_maximized(m_label); }
Result<bool> Window::is_minimized() const { return m_core->is_minimized(m_label); }
Result<bool> Window::is_visible() const { return m_core->is_visible(m_label); }
Result<bool> Window::is_focused() const { return m_core->is_focused(m_label); }
Result<Bounds> Window::outer_bounds() const { return m_core->outer_bounds(m_label); }
Result<Size> Window::inner_size() const { return m_core->inner_size(m_label); }
Result<double> Window::scale_factor() const { return m_core->scale_factor(m_label); }
Result<void> Window::set_ignore_cursor_events(bool ignore) const {
  return m_core->set_ignore_cursor_events(m_label, ignore);
}
Result<void> Window::set_input_region(std::vector<Bounds> region) const {
  return m_core->set_input_region(m_label, std::move(region));
}
Result<void> Window::set_drawn_region(std::vector<Bounds> region) const {
  return m_core->set_drawn_region(m_label, std::move(region));
}
Result<std::uint64_t> Window::native_handle() const { return m_core->native_handle(m_label); }
Result<void> Window::emit(std::string_view event, const Json& payload) const {
  return m_core->emit_to(m_label, event, payload);
}
Result<void> Window::on_event(WindowEventHandler handler) const {
  return m_core->on_window_event(m_label, std::move(handler));
}
Result<void> Window::close_on_quit_signal() const { return m_core->close_on_quit_signal(m_label); }

AppHandle::AppHandle(std::shared_ptr<AppCore> core) : m_core(std::move(core)) {}

const Context& AppHandle::context() const { return m_core->context(); }
const std::vector<std::string>& AppHandle::args() const { return m_core->args(); }

std::optional<Window> AppHandle::get_window(std::string_view label) const {
  if (!m_core->has_window(label)) return std::nullopt;
  return Window(m_core, std::string(label));
}
std::vector<std::string> AppHandle::window_labels() const { return m_core->window_labels(); }
Result<Window> AppHandle::create_window(WindowOptions options) const {
  std::string label = options.label;
  if (auto built = m_core->create_window(std::move(options)); !built) {
    return std::unexpected(built.error());
  }
  return Window(m_core, std::move(label));
}
Result<void> AppHandle::emit_to(std::string_view label, std::string_view event, const Json& payload) const {
  return m_core->emit_to(label, event, payload);
}
Result<void> AppHandle::emit_all(std::string_view event, const Json& payload) const {
  return m_core->emit_all(event, payload);
}
Result<void> AppHandle::run_on_main_thread(std::function<void()> work) const {
  return m_core->run_on_main_thread(std::move(work));
}
bool AppHandle::on_main_thread() const { return m_core->on_main_thread(); }
void AppHandle::spawn_task(std::function<void()> work) const { m_core->spawn_task(std::move(work)); }
void AppHandle::exit(int code) const { m_core->exit(code); }
Result<std::filesystem::path> AppHandle::app_data_dir() const { return m_core->app_data_dir(); }
Result<std::filesystem::path> AppHandle::app_log_dir() const { return m_core->app_log_dir(); }

void AppHandle::add_state(std::type_index type, std::shared_ptr<void> state) const {
  m_core->add_state(type, std::move(state));
}
void* AppHandle::find_state(std::type_index type) const { return m_core->find_state(type); }
void* AppHandle::find_plugin(std::type_index type) const { return m_core->find_plugin(type); }

struct AppCore::Registry {
  mutable std::mutex mutex;
  std::map<std::type_index, std::shared_ptr<void>> states;
  std::map<std::type_index, void*> plugins;
};

std::shared_ptr<AppCore::Registry> AppCore::make_registry() { return std::make_shared<Registry>(); }

void AppCore::add_state(std::type_index type, std::shared_ptr<void>&& state) {
  const std::lock_guard lock(m_registry->mutex);
  m_registry->states.try_emplace(type, std::move(state));  // the first registration stays
}

void* AppCore::find_state(std::type_index type) const {
  {
    const std::lock_guard lock(m_registry->mutex);
    if (auto found = m_registry->states.find(type); found != m_registry->states.end()) {
      return found->second.get();
    }
  }
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  selvanite::write_stderr_line("state() called before manage() for " + name);
  std::abort();
}

void AppCore::add_plugin(std::type_index type, void* plugin) {
  const std::lock_guard lock(m_registry->mutex);
  m_registry->plugins.try_emplace(type, plugin);
}

void* AppCore::find_plugin(std::type_index type) const {
  const std::lock_guard lock(m_registry->mutex);
  auto found = m_registry->plugins.find(type);
  return found == m_registry->plugins.end() ? nullptr : found->second;
}

}  // namespace shell
