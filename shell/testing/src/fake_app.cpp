#include "shell/testing/fake_app.h"

namespace shell::testing {

FakeApp::FakeApp(Context context, std::vector<std::string> args)
    : m_context(std::move(context)), m_args(std::move(args)) {}

void FakeApp::add_window(WindowOptions options) {
  const std::lock_guard lock(m_mutex);
  FakeWindow window;
  window.title = options.title;
  window.visible = options.visible;
  window.bounds = {options.x.value_or(0), options.y.value_or(0), options.width, options.height};
  window.native = m_next_native++;
  window.options = std::move(options);
  m_windows.insert_or_assign(window.options.label, std::move(window));
}

FakeWindow* FakeApp::window(std::string_view label) {
  const std::lock_guard lock(m_mutex);
  auto found = m_windows.find(label);
  return found == m_windows.end() ? nullptr : &found->second;
}

std::vector<Emitted> FakeApp::emitted() const {
  const std::lock_guard lock(m_mutex);
  return m_emitted;
}

void FakeApp::clear_emitted() {
  const std::lock_guard lock(m_mutex);
  m_emitted.clear();
}

bool FakeApp::fire(std::string_view label, WindowEventKind kind) {
  std::vector<WindowEventHandler> handlers;
  {
    const std::lock_guard lock(m_mutex);
    auto found = m_windows.find(label);
    if (found == m_windows.end()) return false;
    handlers = found->second.handlers;
  }
  WindowEvent event{kind};
  for (auto& handler : handlers) handler(event);
  if (kind == WindowEventKind::CloseRequested && !event.prevent_close) {
    const std::lock_guard lock(m_mutex);
    m_windows.erase(std::string(label));
  }
  return event.prevent_close;
}

std::size_t FakeApp::run_pending() {
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> work;
    {
      const std::lock_guard lock(m_mutex);
      if (!m_main_queue.empty()) {
        work = std::move(m_main_queue.front());
        m_main_queue.pop_front();
      } else if (!m_tasks.empty()) {
        work = std::move(m_tasks.front());
        m_tasks.pop_front();
      } else {
        return ran;
      }
    }
    work();
    ++ran;
  }
}

std::size_t FakeApp::pending_main() const {
  const std::lock_guard lock(m_mutex);
  return m_main_queue.size();
}

std::size_t FakeApp::pending_tasks() const {
  const std::lock_guard lock(m_mutex);
  return m_tasks.size();
}

std::optional<int> FakeApp::exit_code() const {
  const std::lock_guard lock(m_mutex);
  return m_exit_code;
}

bool FakeApp::has_window(std::string_view label) const {
  const std::lock_guard lock(m_mutex);
  return m_windows.find(label) != m_windows.end();
}

std::vector<std::string> FakeApp::window_labels() const {
  const std::lock_guard lock(m_mutex);
  std::vector<std::string> labels;
  for (const auto& [label, window] : m_windows) labels.push_back(label);
  return labels;
}

Result<void> FakeApp::create_window(WindowOptions options) {
  const std::lock_guard lock(m_mutex);
  if (!m_build_error.empty()) return selvanite::fail(m_build_error);
  if (m_windows.find(options.label) != m_windows.end()) {
    return selvanite::fail("a window with the label `" + options.label + "` already exists");
  }
  const std::string label = options.label;
  add_window(std::move(options));
  if (m_built_hook) m_built_hook(m_windows.find(label)->second);
  return {};
}

std::vector<std::string> FakeApp::ended_windows() const {
  const std::lock_guard lock(m_mutex);
  return m_ended;
}

Result<void> FakeApp::end_window(std::string_view label, WindowOp op) {
  std::vector<WindowEventHandler> handlers;
  {
    const std::lock_guard lock(m_mutex);
    auto window = find(label);
    if (!window) return std::unexpected(window.error());
    (*window)->ops.push_back(op);
    if (op == WindowOp::Close) handlers = (*window)->handlers;
  }
  WindowEvent event{WindowEventKind::CloseRequested};
  for (auto& handler : handlers) handler(event);
  if (event.prevent_close) return {};
  const std::lock_guard lock(m_mutex);
  m_windows.erase(std::string(label));
  m_ended.emplace_back(label);
  return {};
}

Result<FakeWindow*> FakeApp::find(std::string_view label) {
  auto found = m_windows.find(label);
  if (found == m_windows.end()) return selvanite::fail("window not found");
  return &found->second;
}

Result<void> FakeApp::window_op(std::string_view label, WindowOp op) {
  if (op == WindowOp::Close || op == WindowOp::Destroy) return end_window(label, op);
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  FakeWindow& w = **window;
  w.ops.push_back(op);
  switch (op) {
    case WindowOp::Show: w.visible = true; break;
    case WindowOp::Hide: w.visible = false; break;
    case WindowOp::Minimize: w.minimized = true; break;
    case WindowOp::Unminimize: w.minimized = false; break;
    case WindowOp::Maximize: w.maximized = true; break;
    case WindowOp::Unmaximize: w.maximized = false; break;
    case WindowOp::ToggleMaximize: w.maximized = !w.maximized; break;
    case WindowOp::SetFocus:
      for (auto& [other_label, other] : m_windows) other.focused = false;
      w.focused = true;
      break;
    case WindowOp::Close:
    case WindowOp::Destroy:
    case WindowOp::StartDragging: break;
  }
  return {};
}

Result<void> FakeApp::set_title(std::string_view label, std::string title) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  (*window)->title = std::move(title);
  return {};
}

Result<void> FakeApp::set_position(std::string_view label, Position position) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  (*window)->bounds.x = position.x;
  (*window)->bounds.y = position.y;
  return {};
}

Result<void> FakeApp::set_physical_bounds(std::string_view label, Bounds bounds) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  (*window)->bounds = bounds;
  return {};
}

Result<void> FakeApp::set_size(std::string_view label, Size size) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  (*window)->bounds.width = size.width;
  (*window)->bounds.height = size.height;
  return {};
}

Result<void> FakeApp::start_resize_dragging(std::string_view label, std::string_view) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  return {};
}

Result<std::string> FakeApp::title(std::string_view label) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  return (*window)->title;
}

Result<bool> FakeApp::is_maximized(std::string_view label) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  return (*window)->maximized;
}

Result<bool> FakeApp::is_minimized(std::string_view label) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  return (*window)->minimized;
}

Result<bool> FakeApp::is_visible(std::string_view label) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  return (*window)->visible;
}

Result<bool> FakeApp::is_focused(std::string_view label) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  return (*window)->focused;
}

Result<Bounds> FakeApp::outer_bounds(std::string_view label) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  return (*window)->bounds;
}

Result<Size> FakeApp::inner_size(std::string_view label) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  return Size{(*window)->bounds.width, (*window)->bounds.height};
}

Result<double> FakeApp::scale_factor(std::string_view label) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  return (*window)->scale;
}

Result<void> FakeApp::set_ignore_cursor_events(std::string_view label, bool ignore) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  (*window)->ignore_cursor = ignore;
  return {};
}

Result<void> FakeApp::set_input_region(std::string_view label, std::vector<Bounds> region) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  (*window)->input_region = std::move(region);
  return {};
}

Result<void> FakeApp::set_drawn_region(std::string_view label, std::vector<Bounds> region) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  (*window)->drawn_region = std::move(region);
  return {};
}

Result<std::uint64_t> FakeApp::native_handle(std::string_view label) {
  const std::lock_guard lock(m_mutex);
  if (!m_native_error.empty()) return selvanite::fail(m_native_error);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  return (*window)->native;
}

Result<void> FakeApp::on_window_event(std::string_view label, WindowEventHandler handler) {
  const std::lock_guard lock(m_mutex);
  auto window = find(label);
  if (!window) return std::unexpected(window.error());
  (*window)->handlers.push_back(std::move(handler));
  return {};
}

Result<void> FakeApp::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  const std::lock_guard lock(m_mutex);
  if (m_windows.find(label) == m_windows.end()) return selvanite::fail("window not found");
  m_emitted.push_back({std::string(label), std::string(event), payload});
  return {};
}

Result<void> FakeApp::emit_all(std::string_view event, const Json& payload) {
  const std::lock_guard lock(m_mutex);
  m_emitted.push_back({"", std::string(event), payload});
  return {};
}

Result<void> FakeApp::run_on_main_thread(std::function<void()> work) {
  const std::lock_guard lock(m_mutex);
  if (m_exit_code) return selvanite::fail("the event loop has ended");
  m_main_queue.push_back(std::move(work));
  m_work_queued.notify_all();
  return {};
}

void FakeApp::spawn_task(std::function<void()> work) {
  const std::lock_guard lock(m_mutex);
  m_tasks.push_back(std::move(work));
  m_work_queued.notify_all();
}

bool FakeApp::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    run_pending();
    if (done()) return true;
    std::unique_lock lock(m_mutex);
    if (!m_work_queued.wait_until(lock, deadline, [&] { return !m_main_queue.empty() || !m_tasks.empty(); })) {
      lock.unlock();
      return done();
    }
  }
}

void FakeApp::exit(int code) {
  const std::lock_guard lock(m_mutex);
  if (!m_exit_code) m_exit_code = code;
}

Result<std::filesystem::path> FakeApp::app_data_dir() const {
  if (m_fail_data_dir) return selvanite::fail("unknown path");
  return m_data_dir;
}

Result<std::filesystem::path> FakeApp::app_log_dir() const {
  if (m_fail_log_dir) return selvanite::fail("unknown path");
  return m_log_dir;
}

}  // namespace shell::testing
