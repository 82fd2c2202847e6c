#pragma once
// One window of the application: a GtkWindow built from its options, holding one web view that
// shows an embedded page with the page bridge. Event-loop thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtk/frame_extents.h"
#include "gtk/page_revival.h"
#include "shell/app.h"
#include "shell/app_core.h"

namespace shell::gtk {

class GtkApp;

class AppWindow {
 public:
  static Result<std::unique_ptr<AppWindow>> create(GtkApp& app, WindowOptions options);
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  [[nodiscard]] const std::string& label() const { return m_options.label; }
  [[nodiscard]] const WindowOptions& options() const { return m_options; }
  [[nodiscard]] WebKitWebView* view() const { return m_view; }
  [[nodiscard]] bool gone() const { return m_window == nullptr; }

  Result<void> apply(WindowOp op);
  Result<void> set_title(std::string title);
  Result<void> set_position(Position position);
  Result<void> set_size(Size size);
  Result<void> set_physical_bounds(Bounds bounds);
  Result<void> begin_resize(std::string_view edge);
  [[nodiscard]] bool is_maximized() const;
  [[nodiscard]] bool is_minimized() const;
  [[nodiscard]] bool is_visible() const;
  [[nodiscard]] bool is_focused() const;
  [[nodiscard]] Bounds outer_bounds();
  [[nodiscard]] Size inner_size() const;
  [[nodiscard]] double scale_factor() const;
  Result<void> set_input_region(const std::vector<Bounds>* region);  // physical pixels; null: everywhere
  // Kept, and applied as the bounding shape while the screen has no compositing manager.
  Result<void> set_drawn_region(std::vector<Bounds> region);
  // The screen's compositing manager came or went: the bounding shape follows.
  void composited_changed();
  [[nodiscard]] Result<std::uint64_t> native_handle();
  void add_handler(WindowEventHandler handler) { m_handlers.push_back(std::move(handler)); }
  void run_script(const std::string& script);

  // Signal handlers.
  bool close_requested();
  void fire(WindowEventKind kind);
  // Hands the event to every handler; a handler's failure is logged and the others still run.
  void dispatch(WindowEvent& event);
  void destroyed();
  bool edge_motion(GdkEventMotion* event);
  bool edge_press(GdkEventButton* event);
  void mapped();
  void load_started();
  void load_committed();
  void page_ended(WebKitWebProcessTerminationReason reason);
  void page_message(JSCValue* value, WebKitScriptMessageReply* reply);

 private:
  AppWindow(GtkApp& app, WindowOptions options);
  Result<void> build();
  void build_view();
  void destroy_now();
  [[nodiscard]] bool edge_resizable() const;
  void keep_frame();
  // A hidden window with a place asked for is moved and sized before it is shown.
  void place_before_map();

  GtkApp& m_app;
  WindowOptions m_options;
  GtkWindow* m_window = nullptr;  // null once destroyed
  WebKitWebView* m_view = nullptr;
  WebKitUserContentManager* m_content = nullptr;
  std::vector<WindowEventHandler> m_handlers;
  GdkWindowState m_state = static_cast<GdkWindowState>(0);
  bool m_edge_cursor = false;
  // The window manager's frame around the inner area as last seen while the window was shown: a
  // hidden window is framed the same way when it is shown again.
  std::optional<FrameInsets> m_frame;
  bool m_frame_asked = false;  // of the window manager before the first show, not yet waited for
  // Where a hidden window goes (logical pixels) once shown: the window manager places a window it
  // maps again by its own rules, so the move is repeated after the map.
  std::optional<std::pair<int, int>> m_place_on_map;
  std::vector<gulong> m_content_signals;
  // Where the page draws, physical pixels; none: everywhere (not yet told).
  std::optional<std::vector<Bounds>> m_drawn;
  GdkScreen* m_screen = nullptr;  // whose compositing manager is followed, for a window with an alpha channel
  PageRevival m_revival;
  bool m_failure_shown = false;  // the page that says the window's page keeps ending

  friend gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer);
};

}  // namespace shell::gtk
