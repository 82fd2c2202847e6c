#include "gtk/gtk_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/log.h"
#include "gtk/app_dirs.h"
#include "gtk/automation.h"
#include "gtk/gtk_window.h"
#include "gtk/page_scheme.h"

namespace shell::gtk {
namespace {

constexpr double kMemoryPollSeconds = 120;

void set_default_icon(const Icon& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
    return;
  }
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  g_bytes_unref(bytes);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
}

template <int Signal>
gboolean heard(gpointer data) {
  static_cast<GtkApp*>(data)->quit_signal(Signal);
  return G_SOURCE_CONTINUE;
}

}  // namespace

GtkApp::GtkApp(Context context, std::vector<std::string> args, std::string invoke_key)
    : m_context(std::move(context)),
      m_args(std::move(args)),
      m_invoke_key(std::move(invoke_key)),
      m_parked([this](ParkedReplies::Clock::time_point due) { expire_parked_at(due); }),
      m_assets_ahead(std::make_shared<AssetsAhead>(m_context.pages)) {
  m_routes.permissions = &m_context.permissions;
  m_routes.events = &m_events;
}

GtkApp::~GtkApp() {
  if (m_parked_timer != 0) g_source_remove(m_parked_timer);
  m_windows.clear();
  m_gone.clear();
  if (m_web_context != nullptr) g_object_unref(m_web_context);
}

void GtkApp::adopt_plugins(std::vector<Builder::Registered> plugins, InvokeHandler invoke) {
  m_plugins = std::move(plugins);
  m_routes.plugins.clear();
  m_plugin_scripts.clear();
  for (auto& registered : m_plugins) {
    add_plugin(registered.type, registered.plugin.get());
    m_routes.plugins.push_back(registered.plugin.get());
    if (std::string script = registered.plugin->init_script(); !script.empty()) {
      m_plugin_scripts.push_back(std::move(script));
    }
  }
  m_routes.invoke = std::move(invoke);
}

Result<void> GtkApp::init_web() {
  // The windows' pages are asked for once the web process has started, a while from now.
  for (const WindowOptions& window : m_context.windows) {
    m_tasks.spawn([ahead = m_assets_ahead, page = window.page] { ahead->make(page); });
  }
  g_set_application_name(m_context.product_name.c_str());
  if (m_context.default_icon) set_default_icon(*m_context.default_icon);

  // Storage lives in a fixed per-user folder so the pages keep their sign-in session across
  // runs; without a home folder the pages run with storage that ends with the process.
  WebKitWebsiteDataManager* data = nullptr;
  if (auto dir = webview_data_dir(m_context.identifier, process_environment())) {
    const std::string base = dir->string();
    const std::string cache = (*dir / "cache").string();
    data = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(),
                                           nullptr);
  } else {
    data = webkit_website_data_manager_new_ephemeral();
  }
  // A web process measures its own memory every poll (it reads /proc/self/smaps, 15-20 ms of CPU):
  // every 30 s by default, which is most of what an idle overlay process costs. Our pages hold
  // little memory, so answering pressure within two minutes is soon enough.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(pressure, kMemoryPollSeconds);
  m_web_context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                  "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(data);
  // A page announces its entry's static imports ahead (modulepreload) and then imports them. With
  // no cache of loaded resources (the document viewer's model) WebKit drops each preloaded module
  // before the import asks for it, so the page's start fetched every one of them twice, the largest
  // (its libraries) among them. The pages' files never change while the program runs.
  webkit_web_context_set_cache_model(m_web_context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  register_page_scheme(*this, m_web_context);
  if (m_context.automation) allow_automation(*this, m_web_context);
  return {};
}

int GtkApp::run_loop(std::function<void()> ready) {
  if (auto posted = m_ui.post(std::move(ready)); !posted) return 101;
  if (!exit_requested()) {
    // Heard on the loop, so that a logout, a shutdown or Ctrl-C ends the program in order.
    m_signal_sources = {g_unix_signal_add(SIGTERM, heard<SIGTERM>, this),
                        g_unix_signal_add(SIGINT, heard<SIGINT>, this)};
    m_loop_running = true;
    gtk_main();
    m_loop_running = false;
    for (const guint source : std::exchange(m_signal_sources, {})) g_source_remove(source);
  }
  // Every window closes with the application.
  std::vector<AppWindow*> open;
  for (auto& [label, window] : m_windows) open.push_back(window.get());
  for (AppWindow* window : open) (void)window->apply(WindowOp::Destroy);
  m_ui.close();
  if (m_parked_timer != 0) g_source_remove(std::exchange(m_parked_timer, 0));
  m_windows.clear();
  m_gone.clear();
  return exit_requested().value_or(0);
}

void GtkApp::expire_parked_at(ParkedReplies::Clock::time_point due) {
  (void)m_ui.post([this, due] {
    if (m_parked_timer != 0) g_source_remove(m_parked_timer);
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(due - ParkedReplies::Clock::now()).count();
    m_parked_timer = g_timeout_add_seconds(
        static_cast<guint>(std::max<decltype(seconds)>(seconds, 1)),
        [](gpointer data) -> gboolean {
          auto* app = static_cast<GtkApp*>(data);
          app->m_parked_timer = 0;
          app->m_parked.drop_expired();
          return G_SOURCE_REMOVE;
        },
        this);
  });
}

std::optional<int> GtkApp::exit_requested() const {
  const std::lock_guard lock(m_mutex);
  return m_exit_code;
}

void GtkApp::exit(int code) {
  {
    const std::lock_guard lock(m_mutex);
    if (!m_exit_code) m_exit_code = code;
  }
  auto quit = [this] {
    if (m_loop_running) gtk_main_quit();
  };
  if (on_main_thread()) {
    quit();
  } else {
    (void)m_ui.post(quit);
  }
}

AppWindow* GtkApp::find(std::string_view label) const {
  auto found = m_windows.find(label);
  if (found == m_windows.end() || found->second->gone()) return nullptr;
  return found->second.get();
}

template <class T, class F>
Result<T> GtkApp::with_window(std::string_view label, F work) {
  return m_ui.call<T>([this, label = std::string(label), work = std::move(work)]() -> Result<T> {
    AppWindow* window = find(label);
    if (window == nullptr) return selvanite::fail("window not found");
    return work(*window);
  });
}

bool GtkApp::has_window(std::string_view label) const {
  const std::lock_guard lock(m_mutex);
  return m_labels.contains(label);
}

std::vector<std::string> GtkApp::window_labels() const {
  const std::lock_guard lock(m_mutex);
  return {m_labels.begin(), m_labels.end()};
}

Result<void> GtkApp::create_window(WindowOptions options) {
  return m_ui.call<void>([this, options = std::move(options)]() mutable -> Result<void> {
    const std::string label = options.label;
    if (label.empty()) return selvanite::fail("a window needs a label");
    if (has_window(label)) {
      return selvanite::fail("a window with the label `" + label + "` already exists");
    }
    auto window = AppWindow::create(*this, std::move(options));
    if (!window) return std::unexpected(window.error());
    if (auto old = m_windows.find(label); old != m_windows.end()) {
      m_gone.push_back(std::move(old->second));
    }
    m_windows.insert_or_assign(label, std::move(*window));
    const std::lock_guard lock(m_mutex);
    m_labels.insert(label);
    return {};
  });
}

void GtkApp::window_gone(const std::string& label) {
  {
    const std::lock_guard lock(m_mutex);
    m_labels.erase(label);
  }
  m_events.forget_window(label);
  // The window object is still on the stack of its own signal handler: free it later.
  if (auto found = m_windows.find(label); found != m_windows.end() && found->second->gone()) {
    m_gone.push_back(std::move(found->second));
    m_windows.erase(found);
  }
  (void)m_ui.post([this] { m_gone.clear(); });
  // The application ends with its last window.
  if (m_loop_running && m_windows.empty()) exit(0);
}

void GtkApp::quit_signal(int signal) {
  std::string label;
  {
    const std::lock_guard lock(m_mutex);
    label = m_quit_closes;
  }
  AppWindow* window = label.empty() ? nullptr : find(label);
  selvanite::log_line(std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") + " heard: " +
                      (window != nullptr ? "closing window " + label + " as its close button does" : "ending"));
  // The close's own handlers run as for a click on the button (writers finish, what is to be
  // installed on close starts); a close kept open still ends the program.
  if (window != nullptr) (void)window->close_requested();
  if (!exit_requested()) exit(0);
}

Result<void> GtkApp::close_on_quit_signal(std::string_view label) {
  if (!has_window(label)) return selvanite::fail("window not found");
  const std::lock_guard lock(m_mutex);
  m_quit_closes = label;
  return {};
}

Result<void> GtkApp::window_op(std::string_view label, WindowOp op) {
  return with_window<void>(label, [op](AppWindow& window) { return window.apply(op); });
}

Result<void> GtkApp::set_title(std::string_view label, std::string title) {
  return with_window<void>(label, [title = std::move(title)](AppWindow& window) { return window.set_title(title); });
}

Result<void> GtkApp::set_position(std::string_view label, Position position) {
  return with_window<void>(label, [position](AppWindow& window) { return window.set_position(position); });
}

Result<void> GtkApp::set_size(std::string_view label, Size size) {
  return with_window<void>(label, [size](AppWindow& window) { return window.set_size(size); });
}

Result<void> GtkApp::set_physical_bounds(std::string_view label, Bounds bounds) {
  return with_window<void>(label, [bounds](AppWindow& window) { return window.set_physical_bounds(bounds); });
}

Result<void> GtkApp::start_resize_dragging(std::string_view label, std::string_view edge) {
  return with_window<void>(label, [edge = std::string(edge)](AppWindow& window) { return window.begin_resize(edge); });
}

Result<std::string> GtkApp::title(std::string_view label) {
  return with_window<std::string>(label,
                                  [](AppWindow& window) -> Result<std::string> { return window.options().title; });
}

Result<bool> GtkApp::is_maximized(std::string_view label) {
  return with_window<bool>(label, [](AppWindow& window) -> Result<bool> { return window.is_maximized(); });
}

Result<bool> GtkApp::is_minimized(std::string_view label) {
  return with_window<bool>(label, [](AppWindow& window) -> Result<bool> { return window.is_minimized(); });
}

Result<bool> GtkApp::is_visible(std::string_view label) {
  return with_window<bool>(label, [](AppWindow& window) -> Result<bool> { return window.is_visible(); });
}

Result<bool> GtkApp::is_focused(std::string_view label) {
  return with_window<bool>(label, [](AppWindow& window) -> Result<bool> { return window.is_focused(); });
}

Result<Bounds> GtkApp::outer_bounds(std::string_view label) {
  return with_window<Bounds>(label, [](AppWindow& window) -> Result<Bounds> { return window.outer_bounds(); });
}

Result<Size> GtkApp::inner_size(std::string_view label) {
  return with_window<Size>(label, [](AppWindow& window) -> Result<Size> { return window.inner_size(); });
}

Result<double> GtkApp::scale_factor(std::string_view label) {
  return with_window<double>(label, [](AppWindow& window) -> Result<double> { return window.scale_factor(); });
}

Result<void> GtkApp::set_ignore_cursor_events(std::string_view label, bool ignore) {
  return with_window<void>(label, [ignore](AppWindow& window) {
    const std::vector<Bounds> nowhere;
    return window.set_input_region(ignore ? &nowhere : nullptr);
  });
}

Result<void> GtkApp::set_input_region(std::string_view label, std::vector<Bounds> region) {
  return with_window<void>(
      label, [region = std::move(region)](AppWindow& window) { return window.set_input_region(&region); });
}

Result<void> GtkApp::set_drawn_region(std::string_view label, std::vector<Bounds> region) {
  return with_window<void>(label,
                           [region = std::move(region)](AppWindow& window) { return window.set_drawn_region(region); });
}

Result<std::uint64_t> GtkApp::native_handle(std::string_view label) {
  return with_window<std::uint64_t>(label, [](AppWindow& window) { return window.native_handle(); });
}

Result<void> GtkApp::on_window_event(std::string_view label, WindowEventHandler handler) {
  return with_window<void>(label, [handler = std::move(handler)](AppWindow& window) -> Result<void> {
    window.add_handler(handler);
    return {};
  });
}

Result<WindowOptions> GtkApp::window_options(std::string_view label) {
  return with_window<WindowOptions>(label, [](AppWindow& window) -> Result<WindowOptions> { return window.options(); });
}

Result<void> GtkApp::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  if (!has_window(label)) return selvanite::fail("window not found");
  if (!m_events.listens(label, event)) return {};
  return m_ui.post([this, label = std::string(label), script = event_script(event, payload)] {
    if (AppWindow* window = find(label)) window->run_script(script);
  });
}

Result<void> GtkApp::emit_all(std::string_view event, const Json& payload) {
  std::vector<std::string> labels = m_events.windows_listening(event);
  if (labels.empty()) return {};
  return m_ui.post([this, labels = std::move(labels), script = event_script(event, payload)] {
    for (const std::string& label : labels) {
      if (AppWindow* window = find(label)) window->run_script(script);
    }
  });
}

Result<void> GtkApp::run_on_main_thread(std::function<void()> work) { return m_ui.post(std::move(work)); }

void GtkApp::spawn_task(std::function<void()> work) { m_tasks.spawn(std::move(work)); }

Result<std::filesystem::path> GtkApp::app_data_dir() const {
  return gtk::app_data_dir(m_context.identifier, process_environment());
}

Result<std::filesystem::path> GtkApp::app_log_dir() const {
  return gtk::app_log_dir(m_context.identifier, process_environment());
}

WebKitWebView* GtkApp::related_view(std::string_view page) const {
  for (const auto& [label, window] : m_windows) {
    if (!window->gone() && window->options().page == page) return window->view();
  }
  return nullptr;
}

AppWindow* GtkApp::window_of(WebKitWebView* view) const {
  for (const auto& [label, window] : m_windows) {
    if (!window->gone() && window->view() == view) return window.get();
  }
  return nullptr;
}

WebKitWebView* GtkApp::automation_view() const {
  if (AppWindow* main = find("main")) return main->view();
  for (const auto& [label, window] : m_windows) {
    if (!window->gone()) return window->view();
  }
  return nullptr;
}

void GtkApp::route(CommandRequest request, const CallOrigin& origin) {
  route_command(m_routes, std::move(request), origin);
}

}  // namespace shell::gtk
