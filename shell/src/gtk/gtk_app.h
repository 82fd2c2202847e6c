#pragma once
// The GTK 3 + WebKitGTK backend of the application: windows by label, each a GtkWindow holding one
// web view of an embedded page; the page bridge; events to pages; work for the event-loop thread;
// the task pool; the exit code.
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gtk/command_router.h"
#include "gtk/event_hub.h"
#include "gtk/parked_replies.h"
#include "gtk/task_pool.h"
#include "gtk/ui_queue.h"
#include "shell/app_core.h"
#include "shell/assets_ahead.h"
#include "shell/builder.h"
#include "shell/context.h"
#include "shell/plugin.h"

namespace shell::gtk {

class AppWindow;

class GtkApp final : public AppCore {
 public:
  GtkApp(Context context, std::vector<std::string> args, std::string invoke_key);
  ~GtkApp() override;

  // Wiring, before the loop runs.
  void adopt_plugins(std::vector<Builder::Registered> plugins, InvokeHandler invoke);
  [[nodiscard]] const std::vector<Builder::Registered>& plugins() const { return m_plugins; }
  // After GTK is initialised: the web context, the page scheme, storage, automation.
  Result<void> init_web();
  // Runs the event loop until exit; returns the exit code. `ready` runs first on the loop.
  int run_loop(std::function<void()> ready);
  [[nodiscard]] std::optional<int> exit_requested() const;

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
  Result<void> close_on_quit_signal(std::string_view label) override;
  Result<WindowOptions> window_options(std::string_view label) override;
  Result<void> emit_to(std::string_view label, std::string_view event, const Json& payload) override;
  Result<void> emit_all(std::string_view event, const Json& payload) override;
  Result<void> run_on_main_thread(std::function<void()> work) override;
  bool on_main_thread() const override { return m_ui.on_main_thread(); }
  void spawn_task(std::function<void()> work) override;
  void exit(int code) override;
  Result<std::filesystem::path> app_data_dir() const override;
  Result<std::filesystem::path> app_log_dir() const override;

  // For the windows, on the event-loop thread.
  [[nodiscard]] WebKitWebContext* web_context() const { return m_web_context; }
  [[nodiscard]] const std::string& invoke_key() const { return m_invoke_key; }
  [[nodiscard]] const std::vector<std::string>& plugin_scripts() const { return m_plugin_scripts; }
  [[nodiscard]] EventHub& events() { return m_events; }
  [[nodiscard]] UiQueue& ui() { return m_ui; }
  [[nodiscard]] ParkedReplies& parked() { return m_parked; }
  [[nodiscard]] AssetsAhead& assets_ahead() { return *m_assets_ahead; }
  // A live web view showing the same page, to share its web process.
  [[nodiscard]] WebKitWebView* related_view(std::string_view page) const;
  [[nodiscard]] AppWindow* window_of(WebKitWebView* view) const;
  // The view a WebDriver session drives: the main window's, else any.
  [[nodiscard]] WebKitWebView* automation_view() const;
  // A page's command call, after the bridge has read it.
  void route(CommandRequest request, const CallOrigin& origin);
  void window_gone(const std::string& label);
  // SIGTERM or SIGINT, heard on the event loop.
  void quit_signal(int signal);

 private:
  template <class T, class F>
  Result<T> with_window(std::string_view label, F work);
  [[nodiscard]] AppWindow* find(std::string_view label) const;
  void remove_window(const std::string& label);
  // From any thread: drops the parked answers that are due at that time.
  void expire_parked_at(ParkedReplies::Clock::time_point due);

  Context m_context;
  std::vector<std::string> m_args;
  std::string m_invoke_key;
  std::vector<Builder::Registered> m_plugins;
  std::vector<std::string> m_plugin_scripts;
  CommandRoutes m_routes;
  EventHub m_events;
  UiQueue m_ui;
  TaskPool m_tasks;
  ParkedReplies m_parked;
  // Shared with the task that makes them, which may outlive the application.
  std::shared_ptr<AssetsAhead> m_assets_ahead;

  WebKitWebContext* m_web_context = nullptr;
  // Event-loop thread only.
  std::map<std::string, std::unique_ptr<AppWindow>, std::less<>> m_windows;
  std::vector<std::unique_ptr<AppWindow>> m_gone;  // freed once their signal handlers returned
  bool m_loop_running = false;
  guint m_parked_timer = 0;             // the event loop's source that drops parked answers, 0 for none
  std::vector<guint> m_signal_sources;  // the event loop's sources of the quit signals

  // Any thread.
  mutable std::mutex m_mutex;
  std::set<std::string, std::less<>> m_labels;
  std::string m_quit_closes;  // the window a quit signal closes; none: the application ends
  std::optional<int> m_exit_code;
};

}  // namespace shell::gtk
