#include "gtk/gtk_window.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <utility>

#include "base/log.h"
#include "gtk/bounding_shape.h"
#include "gtk/bridge_script.h"
#include "gtk/failure_page.h"
#include "gtk/folder_chooser.h"
#include "gtk/gtk_app.h"
#include "gtk/managed_overlay.h"
#include "gtk/page_request.h"
#include "gtk/resize_edges.h"

namespace shell::gtk {
namespace {

// How close to a side of a window without a native frame a press starts a resize.
constexpr double resize_border = 5.0;

// How long a window that is about to be placed waits for the window manager to say what frame it
// gets: a window manager that says it answers does so at once, or after a few busy moments.
constexpr std::chrono::milliseconds frame_wait{500};

AppWindow* self_of(gpointer data) { return static_cast<AppWindow*>(data); }

int floor_div(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }
int ceil_div(int value, int by) { return -floor_div(-value, by); }

// Rectangles of physical pixels as a region of the toolkit's logical ones, each rounded outwards so
// that no physical pixel is lost.
cairo_region_t* logical_region(const std::vector<Bounds>& rects, int scale) {
  cairo_region_t* region = cairo_region_create();
  scale = std::max(1, scale);
  for (const Bounds& rect : rects) {
    if (rect.width <= 0 || rect.height <= 0) continue;
    const int left = floor_div(rect.x, scale);
    const int top = floor_div(rect.y, scale);
    const int right = ceil_div(rect.x + rect.width, scale);
    const int bottom = ceil_div(rect.y + rect.height, scale);
    const cairo_rectangle_int_t area{left, top, right - left, bottom - top};
    cairo_region_union_rectangle(region, &area);
  }
  return region;
}

void on_composited_changed(GdkScreen*, gpointer data) { self_of(data)->composited_changed(); }

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  self_of(data)->close_requested();
  return TRUE;  // the window closes itself when nobody prevents it
}

gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer data) {
  self_of(data)->fire(WindowEventKind::Focused);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer data) {
  self_of(data)->fire(WindowEventKind::FocusLost);
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) { self_of(data)->destroyed(); }

gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
  self_of(data)->mapped();
  return FALSE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  return self_of(data)->edge_motion(event) ? TRUE : FALSE;
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  return self_of(data)->edge_press(event) ? TRUE : FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer data) {
  if (load_event == WEBKIT_LOAD_STARTED) self_of(data)->load_started();
  if (load_event == WEBKIT_LOAD_COMMITTED) self_of(data)->load_committed();
}

void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  self_of(data)->page_ended(reason);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  self_of(data)->page_message(value, reply);
  return TRUE;
}

// New windows from pages (window.open, target="_blank") are not opened; the link opener takes
// the links the program cares about.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

GdkWindowEdge gdk_edge(Edge edge) {
  switch (edge) {
    case Edge::North: return GDK_WINDOW_EDGE_NORTH;
    case Edge::South: return GDK_WINDOW_EDGE_SOUTH;
    case Edge::East: return GDK_WINDOW_EDGE_EAST;
    case Edge::West: return GDK_WINDOW_EDGE_WEST;
    case Edge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case Edge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case Edge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case Edge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

const char* cursor_name(Edge edge) {
  switch (edge) {
    case Edge::North: return "n-resize";
    case Edge::South: return "s-resize";
    case Edge::East: return "e-resize";
    case Edge::West: return "w-resize";
    case Edge::NorthEast: return "ne-resize";
    case Edge::NorthWest: return "nw-resize";
    case Edge::SouthEast: return "se-resize";
    case Edge::SouthWest: return "sw-resize";
  }
  return "default";
}

// The pointer's screen position, for moves and resizes that start from a page's mouse press.
GdkDevice* pointer_at(GtkWidget* widget, int& x, int& y) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  x = y = 0;
  if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
  return pointer;
}

// Window-manager functions follow the minimise, maximise, close and resize options.
void on_realize(GtkWidget* widget, gpointer data) {
  const WindowOptions& options = self_of(data)->options();
  if (!options.focusable && options.managed_overlay) refuse_focus_offers(gtk_widget_get_window(widget));
  if (options.minimizable && options.maximizable && options.closable && options.resizable) return;
  int functions = GDK_FUNC_MOVE;
  if (options.resizable) functions |= GDK_FUNC_RESIZE;
  if (options.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (options.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (options.closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
}

// Centres a window of the given inner size in the work area of the primary monitor, wherever the
// pointer happens to be.
void center_on_monitor(GtkWindow* window, int width, int height) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

}  // namespace

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  self_of(data)->m_state = event->new_window_state;
  return FALSE;
}

AppWindow::AppWindow(GtkApp& app, WindowOptions options) : m_app(app), m_options(std::move(options)) {}

Result<std::unique_ptr<AppWindow>> AppWindow::create(GtkApp& app, WindowOptions options) {
  std::unique_ptr<AppWindow> window(new AppWindow(app, std::move(options)));
  if (auto built = window->build(); !built) return std::unexpected(built.error());
  return window;
}

AppWindow::~AppWindow() {
  if (m_screen != nullptr) g_signal_handlers_disconnect_by_data(m_screen, this);
  if (m_window != nullptr) {
    g_signal_handlers_disconnect_by_data(m_window, this);
    if (m_view != nullptr) g_signal_handlers_disconnect_by_data(m_view, this);
    gtk_widget_destroy(GTK_WIDGET(m_window));
  }
  if (m_content != nullptr) {
    for (gulong id : m_content_signals) g_signal_handler_disconnect(m_content, id);
    g_object_unref(m_content);
  }
}

void AppWindow::build_view() {
  m_content = webkit_user_content_manager_new();
  const std::string page_pattern = std::string(page_origin) + "/*";
  const std::array<const char*, 2> allow{page_pattern.c_str(), nullptr};
  const std::string page_script = page_world_script(label(), m_app.plugin_scripts());
  WebKitUserScript* page = webkit_user_script_new(page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
  webkit_user_content_manager_add_script(m_content, page);
  webkit_user_script_unref(page);
  const std::string bridge_script = bridge_world_script(m_app.invoke_key());
  WebKitUserScript* bridge = webkit_user_script_new_for_world(
      bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      bridge_world, allow.data(), nullptr);
  webkit_user_content_manager_add_script(m_content, bridge);
  webkit_user_script_unref(bridge);
  const std::string signal = std::string("script-message-with-reply-received::") + message_handler;
  m_content_signals.push_back(g_signal_connect(m_content, signal.c_str(), G_CALLBACK(on_message), this));
  webkit_user_content_manager_register_script_message_handler_with_reply(m_content, message_handler, bridge_world);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, m_app.context().automation);
  // A page here never navigates away and back: keeping a left page alive for that costs memory.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // Overlays too are composited, whatever they cost: the software path lays each update over the
  // view's last image, so a clear page would keep in its window what it no longer draws.
  const bool automation = m_app.context().automation;
  WebKitWebView* related = m_app.related_view(m_options.page);
  GObject* view =
      related != nullptr
          ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", m_content,
                                  "settings", settings, "is-controlled-by-automation", automation, nullptr))
          : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_app.web_context(), "user-content-manager",
                                  m_content, "settings", settings, "is-controlled-by-automation", automation, nullptr));
  g_object_unref(settings);
  m_view = WEBKIT_WEB_VIEW(view);
  if (m_options.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(m_view, &clear);
  }
  g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(m_view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(on_process_ended), this);
  offer_folder_chooser(m_view);
  if (edge_resizable()) {
    gtk_widget_add_events(GTK_WIDGET(m_view), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
    g_signal_connect(m_view, "motion-notify-event", G_CALLBACK(on_motion), this);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(on_press), this);
  }
}

Result<void> AppWindow::build() {
  const WindowOptions& o = m_options;
  // Windows that may never take the focus are overlays: override-redirect, out of the window
  // manager's hands, unless the manager stacks such windows above all others.
  const bool popup = !o.focusable && !o.managed_overlay;
  m_window = GTK_WINDOW(gtk_window_new(popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL));
  if (!o.focusable && o.managed_overlay) make_managed_overlay(m_window);
  gtk_window_set_title(m_window, o.title.c_str());
  gtk_window_set_default_size(m_window, o.width, o.height);
  GdkGeometry geometry{};
  int hints = 0;
  if (o.min_width || o.min_height) {
    geometry.min_width = o.min_width.value_or(0);
    geometry.min_height = o.min_height.value_or(0);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (o.max_width || o.max_height) {
    geometry.max_width = o.max_width.value_or(G_MAXINT16);
    geometry.max_height = o.max_height.value_or(G_MAXINT16);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) {
    gtk_window_set_geometry_hints(m_window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
  gtk_window_set_decorated(m_window, o.decorations);
  // A pop-up has no sizing border whatever the setting, and the toolkit keeps a window that is not
  // resizable at its first size: the program sizes its overlays itself.
  gtk_window_set_resizable(m_window, o.resizable || !o.focusable);
  gtk_window_set_deletable(m_window, o.closable);
  gtk_window_set_accept_focus(m_window, o.focusable);
  gtk_window_set_focus_on_map(m_window, o.focus && o.focusable);
  gtk_window_set_skip_taskbar_hint(m_window, o.skip_taskbar);
  gtk_window_set_skip_pager_hint(m_window, o.skip_taskbar);
  gtk_window_set_keep_above(m_window, o.always_on_top);
  if (o.transparent) {
    // Real transparency needs a compositing manager; without one the clear areas show black.
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(m_window)));
    if (visual != nullptr) gtk_widget_set_visual(GTK_WIDGET(m_window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(m_window), TRUE);
    m_screen = gtk_widget_get_screen(GTK_WIDGET(m_window));
    g_signal_connect(m_screen, "composited-changed", G_CALLBACK(on_composited_changed), this);
  }
  if (o.center) {
    center_on_monitor(m_window, o.width, o.height);
  } else if (o.x && o.y) {
    gtk_window_move(m_window, *o.x, *o.y);
  }
  if (o.theme != Theme::System) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", o.theme == Theme::Dark ? TRUE : FALSE,
                 nullptr);
  }

  build_view();
  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
  gtk_widget_show(GTK_WIDGET(m_view));

  g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(m_window, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(m_window, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(m_window, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(m_window, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(m_window, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);

  if (o.maximized) gtk_window_maximize(m_window);
  if (o.visible) {
    gtk_widget_show(GTK_WIDGET(m_window));
  } else if (o.decorations && o.focusable) {
    // Placed before it is first shown: its outer size needs the frame the window manager will give.
    gtk_widget_realize(GTK_WIDGET(m_window));
    request_frame_extents(gtk_widget_get_window(GTK_WIDGET(m_window)));
    m_frame_asked = true;
  }
  webkit_web_view_load_uri(m_view, page_url(o.page).c_str());
  return {};
}

bool AppWindow::edge_resizable() const { return !m_options.decorations && m_options.resizable; }

Result<void> AppWindow::apply(WindowOp op) {
  if (m_window == nullptr) return selvanite::fail("window not found");
  switch (op) {
    case WindowOp::Show:
      place_before_map();
      gtk_widget_show(GTK_WIDGET(m_window));
      break;
    case WindowOp::Hide:
      keep_frame();
      gtk_widget_hide(GTK_WIDGET(m_window));
      break;
    case WindowOp::Minimize: gtk_window_iconify(m_window); break;
    case WindowOp::Unminimize: gtk_window_deiconify(m_window); break;
    case WindowOp::Maximize: gtk_window_maximize(m_window); break;
    case WindowOp::Unmaximize: gtk_window_unmaximize(m_window); break;
    case WindowOp::ToggleMaximize:
      if (is_maximized()) {
        gtk_window_unmaximize(m_window);
      } else {
        gtk_window_maximize(m_window);
      }
      break;
    case WindowOp::SetFocus: {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
      const guint32 time = gdk != nullptr && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk)
                                                                    : static_cast<guint32>(GDK_CURRENT_TIME);
      gtk_window_present_with_time(m_window, time);
      break;
    }
    case WindowOp::Close: close_requested(); break;
    case WindowOp::Destroy: destroy_now(); break;
    case WindowOp::StartDragging: {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
      if (gdk == nullptr) return selvanite::fail("the window is not shown");
      int x = 0, y = 0;
      GdkDevice* pointer = pointer_at(GTK_WIDGET(m_window), x, y);
      if (pointer == nullptr) return selvanite::fail("no pointer device");
      gdk_window_begin_move_drag_for_device(gdk, pointer, 1, x, y, GDK_CURRENT_TIME);
      break;
    }
  }
  return {};
}

Result<void> AppWindow::begin_resize(std::string_view edge_text) {
  if (m_window == nullptr) return selvanite::fail("window not found");
  const auto edge = parse_edge(edge_text);
  if (!edge) return selvanite::fail("unknown resize edge: " + std::string(edge_text));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (gdk == nullptr) return selvanite::fail("the window is not shown");
  int x = 0, y = 0;
  GdkDevice* pointer = pointer_at(GTK_WIDGET(m_window), x, y);
  if (pointer == nullptr) return selvanite::fail("no pointer device");
  gdk_window_begin_resize_drag_for_device(gdk, gdk_edge(*edge), pointer, 1, x, y, GDK_CURRENT_TIME);
  return {};
}

Result<void> AppWindow::set_title(std::string title) {
  if (m_window == nullptr) return selvanite::fail("window not found");
  gtk_window_set_title(m_window, title.c_str());
  m_options.title = std::move(title);
  return {};
}

Result<void> AppWindow::set_position(Position position) {
  if (m_window == nullptr) return selvanite::fail("window not found");
  const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(m_window)));
  const int x = floor_div(position.x, scale);
  const int y = floor_div(position.y, scale);
  gtk_window_move(m_window, x, y);
  if (!gtk_widget_get_mapped(GTK_WIDGET(m_window))) m_place_on_map = std::pair{x, y};
  return {};
}

void AppWindow::place_before_map() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (!m_place_on_map || gdk == nullptr || gtk_widget_get_mapped(GTK_WIDGET(m_window))) return;
  // The toolkit maps a window it shows again before it asks for the place and size given
  // meanwhile, and the window manager frames it where it was: it would be seen there for an
  // instant. Asked now, ahead of the map, they are where the window manager finds it.
  const auto [x, y] = *m_place_on_map;
  int width = 0, height = 0;
  gtk_window_get_size(m_window, &width, &height);  // the size it is to have once shown
  gdk_window_move_resize(gdk, x, y, std::max(1, width), std::max(1, height));
}

void AppWindow::mapped() {
  if (!m_place_on_map) return;
  const auto [x, y] = *m_place_on_map;
  m_place_on_map.reset();
  // A move of a shown window is a request the window manager follows.
  gtk_window_move(m_window, x, y);
}

void AppWindow::keep_frame() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (gdk == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(m_window))) return;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  const int width = gdk_window_get_width(gdk);
  const int height = gdk_window_get_height(gdk);
  m_frame =
      FrameInsets{std::max(0, x - frame.x), std::max(0, y - frame.y), std::max(0, frame.x + frame.width - x - width),
                  std::max(0, frame.y + frame.height - y - height)};
}

Result<void> AppWindow::set_size(Size size) {
  if (m_window == nullptr) return selvanite::fail("window not found");
  if (size.width <= 0 || size.height <= 0) return selvanite::fail("a window size must be positive");
  gtk_window_resize(m_window, size.width, size.height);
  return {};
}

Result<void> AppWindow::set_physical_bounds(Bounds bounds) {
  if (m_window == nullptr) return selvanite::fail("window not found");
  // The toolkit counts in logical pixels: a scale of 2 halves every value.
  const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(m_window)));
  gtk_window_move(m_window, floor_div(bounds.x, scale), floor_div(bounds.y, scale));
  // Only a new size is asked for: a resize, even to the same size, makes the web view lay out
  // again and wait for the page to draw, and an overlay that follows a dragged table only moves.
  const int width = std::max(1, bounds.width / scale);
  const int height = std::max(1, bounds.height / scale);
  int now_width = 0, now_height = 0;
  gtk_window_get_size(m_window, &now_width, &now_height);
  if (width != now_width || height != now_height) gtk_window_resize(m_window, width, height);
  // Sent now rather than whenever the toolkit next writes to the display: an overlay keeps up
  // with a table being dragged.
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(m_window)));
  return {};
}

bool AppWindow::is_maximized() const { return m_window != nullptr && gtk_window_is_maximized(m_window); }

bool AppWindow::is_minimized() const { return m_window != nullptr && (m_state & GDK_WINDOW_STATE_ICONIFIED) != 0; }

bool AppWindow::is_visible() const { return m_window != nullptr && gtk_widget_get_visible(GTK_WIDGET(m_window)); }

bool AppWindow::is_focused() const { return m_window != nullptr && gtk_window_is_active(m_window); }

Bounds AppWindow::outer_bounds() {
  if (m_window == nullptr) return {};
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (gdk == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(m_window))) {
    // Not shown: the inner size it will have, in the frame it had when last shown or, before it
    // was ever shown, the one the window manager announces (none without one). A window placed
    // by its outer size while the announcement is still on its way would end up placed by its
    // inner size, its frame off the screen by an edge: the announcement is waited for, once.
    const bool wait = std::exchange(m_frame_asked, false);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(m_window, &x, &y);
    gtk_window_get_size(m_window, &width, &height);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
    const FrameInsets f =
        m_frame ? *m_frame : (wait ? await_frame(gdk, frame_wait) : announced_frame(gdk)).value_or(FrameInsets{});
    return {x * scale, y * scale, (width + f.left + f.right) * scale, (height + f.top + f.bottom) * scale};
  }
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  const int scale = gdk_window_get_scale_factor(gdk);
  return {frame.x * scale, frame.y * scale, frame.width * scale, frame.height * scale};
}

Size AppWindow::inner_size() const {
  if (m_window == nullptr) return {};
  int width = 0, height = 0;
  gtk_window_get_size(m_window, &width, &height);
  return {width, height};
}

double AppWindow::scale_factor() const {
  return m_window == nullptr ? 1.0 : gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
}

Result<void> AppWindow::set_input_region(const std::vector<Bounds>* region) {
  if (m_window == nullptr) return selvanite::fail("window not found");
  gtk_widget_realize(GTK_WIDGET(m_window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (gdk == nullptr) return selvanite::fail("the window has no native window");
  if (region == nullptr) {
    gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
    return {};
  }
  cairo_region_t* shape = logical_region(*region, gdk_window_get_scale_factor(gdk));
  gdk_window_input_shape_combine_region(gdk, shape, 0, 0);
  cairo_region_destroy(shape);
  return {};
}

Result<void> AppWindow::set_drawn_region(std::vector<Bounds> region) {
  if (m_window == nullptr) return selvanite::fail("window not found");
  if (m_drawn == region) return {};
  m_drawn = std::move(region);
  composited_changed();
  return {};
}

void AppWindow::composited_changed() {
  if (m_window == nullptr || m_screen == nullptr || !m_drawn) return;
  gtk_widget_realize(GTK_WIDGET(m_window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (gdk == nullptr) return;
  // Without a compositing manager the server shows a window's clear pixels as black: the window
  // then exists only where it draws. The toolkit follows the manager's selection as it comes and
  // goes.
  set_bounding_shape(gdk, gdk_screen_is_composited(m_screen) ? nullptr : &*m_drawn);
  // The window keeps no pixels outside its shape, and the page has often drawn the new place
  // before the shape reached it: what the shape now takes in is drawn again.
  gtk_widget_queue_draw(GTK_WIDGET(m_window));
}

Result<std::uint64_t> AppWindow::native_handle() {
  if (m_window == nullptr) return selvanite::fail("window not found");
  gtk_widget_realize(GTK_WIDGET(m_window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk)) return selvanite::fail("not an X11 window");
  return static_cast<std::uint64_t>(GDK_WINDOW_XID(gdk));
}

void AppWindow::run_script(const std::string& script) {
  if (m_view == nullptr) return;
  webkit_web_view_evaluate_javascript(m_view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void AppWindow::dispatch(WindowEvent& event) {
  const auto handlers = m_handlers;  // a handler may add handlers or end the window
  for (const auto& handler : handlers) {
    try {
      handler(event);
    } catch (const std::exception& error) {
      selvanite::log_error("window event handler failed", error.what());
    } catch (...) {
      selvanite::log_error("window event handler failed", "unknown exception");
    }
  }
}

void AppWindow::fire(WindowEventKind kind) {
  WindowEvent event{kind};
  dispatch(event);
}

bool AppWindow::close_requested() {
  WindowEvent event{WindowEventKind::CloseRequested};
  dispatch(event);
  if (event.prevent_close) return false;
  destroy_now();
  return true;
}

void AppWindow::destroy_now() {
  if (m_window != nullptr) gtk_widget_destroy(GTK_WIDGET(m_window));
}

void AppWindow::destroyed() {
  if (m_window == nullptr) return;
  g_signal_handlers_disconnect_by_data(m_window, this);
  if (m_view != nullptr) g_signal_handlers_disconnect_by_data(m_view, this);
  if (m_screen != nullptr) g_signal_handlers_disconnect_by_data(m_screen, this);
  m_screen = nullptr;
  m_window = nullptr;
  m_view = nullptr;
  fire(WindowEventKind::Destroyed);
  m_app.window_gone(label());
}

bool AppWindow::edge_motion(GdkEventMotion* event) {
  GtkWidget* widget = GTK_WIDGET(m_view);
  const auto edge = is_maximized() ? std::nullopt
                                   : edge_at(event->x, event->y, gtk_widget_get_allocated_width(widget),
                                             gtk_widget_get_allocated_height(widget), resize_border);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (edge) {
    GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(widget), cursor_name(*edge));
    gdk_window_set_cursor(gdk, cursor);
    if (cursor != nullptr) g_object_unref(cursor);
    m_edge_cursor = true;
    return true;
  }
  if (m_edge_cursor) {
    gdk_window_set_cursor(gdk, nullptr);
    m_edge_cursor = false;
  }
  return false;
}

bool AppWindow::edge_press(GdkEventButton* event) {
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS || is_maximized()) return false;
  GtkWidget* widget = GTK_WIDGET(m_view);
  const auto edge = edge_at(event->x, event->y, gtk_widget_get_allocated_width(widget),
                            gtk_widget_get_allocated_height(widget), resize_border);
  if (!edge) return false;
  gtk_window_begin_resize_drag(m_window, gdk_edge(*edge), static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return true;
}

void AppWindow::load_started() { m_app.events().forget_window(label()); }

void AppWindow::load_committed() {
  // Leaving the page that says the window's page keeps ending, for the window's page: the
  // player's try again. (Only now is the address the one a page's own navigation goes to.)
  const char* uri = webkit_web_view_get_uri(m_view);
  if (m_failure_shown && uri != nullptr && uri == page_url(m_options.page)) {
    m_failure_shown = false;
    m_revival.retried();
    selvanite::log_line("window " + label() + ": loading its page again, as asked");
  }
}

void AppWindow::page_ended(WebKitWebProcessTerminationReason reason) {
  const std::string what = "window " + label() + ": its page's process " +
                           (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went over its memory limit"
                            : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "was ended by the program"
                                                                               : "crashed or was killed");
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    selvanite::log_line(what);
    return;
  }
  // Left as it was, the window would keep its last frame and take no input.
  switch (m_revival.ended(PageRevival::Clock::now())) {
    case PageRevival::Step::Reload:
      selvanite::log_line(what + "; loading the page again in a new one");
      m_failure_shown = false;
      webkit_web_view_load_uri(m_view, page_url(m_options.page).c_str());
      break;
    case PageRevival::Step::ShowFailure: {
      selvanite::log_line(what + ", " + std::to_string(PageRevival::max_reloads + 1) +
                          " times within a minute; showing that it stopped working");
      m_failure_shown = true;
      const std::string html = failure_page(m_app.context().product_name, page_url(m_options.page));
      webkit_web_view_load_html(m_view, html.c_str(), nullptr);
      break;
    }
    case PageRevival::Step::Leave: selvanite::log_line(what + " again; left as it is"); break;
  }
}

}  // namespace shell::gtk
