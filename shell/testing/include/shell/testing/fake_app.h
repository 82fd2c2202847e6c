#pragma once
// A recording shell backend for unit tests of application code: windows are records, events are
// kept in order, work for the event-loop thread and tasks wait in queues until the test runs them.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/app_core.h"
#include "shell/context.h"

namespace shell::testing {

struct FakeWindow {
  WindowOptions options;
  std::string title;
  bool visible = true;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool ignore_cursor = false;
  std::vector<Bounds> input_region;
  std::vector<Bounds> drawn_region;
  Bounds bounds;
  std::uint64_t native = 0;
  double scale = 1.0;         // the scale factor it reports
  std::vector<WindowOp> ops;  // every operation asked of it, in order
  std::vector<WindowEventHandler> handlers;
};

struct Emitted {
  std::string label;  // "" for an event to every window
  std::string event;
  Json payload;
};

class FakeApp : public AppCore {
 public:
  explicit FakeApp(Context context = {}, std::vector<std::string> args = {"selvanite"});

  // Test controls.
  void add_window(WindowOptions options);
  [[nodiscard]] FakeWindow* window(std::string_view label);
  [[nodiscard]] std::vector<Emitted> emitted() const;
  void clear_emitted();
  void set_data_dir(std::filesystem::path dir) { m_data_dir = std::move(dir); }
  void set_log_dir(std::filesystem::path dir) { m_log_dir = std::move(dir); }
  void fail_data_dir(bool fail) { m_fail_data_dir = fail; }
  void fail_log_dir(bool fail) { m_fail_log_dir = fail; }
  void fail_window_builds(std::string text) { m_build_error = std::move(text); }
  void fail_native_handles(std::string text) { m_native_error = std::move(text); }
  // Runs for every window a create_window builds, before the build answers (a test gives it a
  // native handle of its own desktop, for instance).
  void on_window_built(std::function<void(FakeWindow&)> hook) { m_built_hook = std::move(hook); }
  // The labels of the windows that a close or destroy request ended, in order.
  [[nodiscard]] std::vector<std::string> ended_windows() const;
  // Fires a window event at the window's listeners; returns whether a close was prevented.
  bool fire(std::string_view label, WindowEventKind kind);
  // Runs the queued event-loop work and tasks until none are left; returns how many ran.
  std::size_t run_pending();
  [[nodiscard]] std::size_t pending_main() const;
  [[nodiscard]] std::size_t pending_tasks() const;
  // Runs queued work, waiting for more (queued by another thread), until `done` holds; whether it
  // did within the timeout. Work may come at any moment, even while earlier work runs, so a test
  // waits for the outcome it expects, never for one more piece of work.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  [[nodiscard]] std::optional<int> exit_code() const;
  void set_main_thread(bool on_main) { m_on_main = on_main; }

  // AppCore.
  const Context& context() const override { return m_context; }
  const std::vector<std::string>& args() const override { return m_args; }
  bool has_window(std::string_view label) const override;
  std::vector<std::string> window_labels() const override;
  Result<void> create_window(WindowOptions options) override;
  Result<void> window_op(std::string_view label, WindowOp op) override;
  Result<void> set_title(std::string_view label, std::string title) override;
  Result<void> set_position(std::string_view label, Position position) override;
  Result<void> set_size(std::string_view label, Size size) override;
  Result<void> set_physical_bounds(std::string_view label, Bounds bounds) override;
  Result<void> start_resize_dragging(std::string_view label, std::string_view edge) override;
  Result<std::string> title(std::string_view label) override;
  Result<bool> is_maximized(std::string_view label) override;
  Result<bool> is_minimized(std::string_view label) override;
  Result<bool> is_visible(std::string_view label) override;
  Result<bool> is_focused(std::string_view label) override;
  Result<Bounds> outer_bounds(std::string_view label) override;
  Result<Size> inner_size(std::string_view label) override;
  Result<double> scale_factor(std::string_view label) override;
  Result<void> set_ignore_cursor_events(std::string_view label, bool ignore) override;
  Result<void> set_input_region(std::string_view label, std::vector<Bounds> region) override;
  Result<void> set_drawn_region(std::string_view label, std::vector<Bounds> region) override;
  Result<std::uint64_t> native_handle(std::string_view label) override;
  Result<void> on_window_event(std::string_view label, WindowEventHandler handler) override;
  Result<void> emit_to(std::string_view label, std::string_view event, const Json& payload) override;
  Result<void> emit_all(std::string_view event, const Json& payload) override;
  Result<void> run_on_main_thread(std::function<void()> work) override;
  bool on_main_thread() const override { return m_on_main; }
  void spawn_task(std::function<void()> work) override;
  void exit(int code) override;
  Result<std::filesystem::path> app_data_dir() const override;
  Result<std::filesystem::path> app_log_dir() const override;

 private:
  Result<FakeWindow*> find(std::string_view label);
  // A close request runs the close handlers first, as the shell does; a destroy does not.
  Result<void> end_window(std::string_view label, WindowOp op);

  Context m_context;
  std::vector<std::string> m_args;
  mutable std::recursive_mutex m_mutex;
  std::condition_variable_any m_work_queued;
  std::map<std::string, FakeWindow, std::less<>> m_windows;
  std::vector<Emitted> m_emitted;
  std::deque<std::function<void()>> m_main_queue;
  std::deque<std::function<void()>> m_tasks;
  std::filesystem::path m_data_dir = "/nonexistent/data";
  std::filesystem::path m_log_dir = "/nonexistent/logs";
  bool m_fail_data_dir = false;
  bool m_fail_log_dir = false;
  std::string m_build_error;
  std::string m_native_error;
  std::function<void(FakeWindow&)> m_built_hook;
  std::vector<std::string> m_ended;
  std::optional<int> m_exit_code;
  std::uint64_t m_next_native = 0x1000;
  bool m_on_main = true;
};

}  // namespace shell::testing
