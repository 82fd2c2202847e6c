#include "hud/overlays.h"

#include <algorithm>
#include <utility>

#include "base/log.h"
#include "hud/overlay_label.h"
#include "hud/payload.h"
#include "hud/tracking.h"
#include "shell/context.h"

namespace selvanite::hud {
namespace {

// The size the window is built with; the tracking loop gives it its real bounds before showing it.
constexpr int built_width = 3840;
constexpr int built_height = 2160;

void not_opened(const std::string& file_label, const Error& error) {
  log_error("HUD: overlay not opened for " + file_label, error);
}

void open_overlay(const shell::AppHandle& app, desktop::Desktop& desktop, const TableMatch& match,
                  const std::string& label) {
  shell::WindowOptions options = overlay_window_options(label, app.context().product_name);
  // Where the window manager lifts every window it does not manage above all others, the overlay
  // is one of its windows, transient for its table, so that it stays below what covers the table.
  options.managed_overlay = desktop.lifts_unmanaged();
  auto window = app.create_window(std::move(options));
  if (!window) {
    not_opened(match.file_label, window.error());
    return;
  }
  // A window that cannot be made click-through or named would stay open and hidden outside the
  // state, and its table would never get an overlay again: close it; the next pass tries anew.
  auto through = window->set_ignore_cursor_events(true);
  auto handle = through ? window->native_handle() : Result<std::uint64_t>(std::unexpected(through.error()));
  if (!handle) {
    not_opened(match.file_label, handle.error());
    (void)window->close();
    return;
  }
  (void)desktop.set_owner(*handle, match.table_window);
  Overlay overlay;
  overlay.file_label = match.file_label;
  overlay.table_window = match.table_window;
  overlay.overlay_window = *handle;
  overlay.owned = false;
  lock_hud(app)->overlays.insert_or_assign(label, std::move(overlay));
  wake_tracking();
}

// The table moved to another window: the overlay follows it and is placed and shown anew.
void hand_over(const shell::AppHandle& app, desktop::Desktop& desktop, const TableMatch& match,
               const std::string& label) {
  std::uint64_t overlay_window = 0;
  {
    auto hud = lock_hud(app);
    const auto found = hud->overlays.find(label);
    if (found == hud->overlays.end()) return;
    overlay_window = found->second.overlay_window;
  }
  (void)desktop.set_owner(overlay_window, match.table_window);
  {
    auto hud = lock_hud(app);
    const auto found = hud->overlays.find(label);
    if (found == hud->overlays.end()) return;
    Overlay& overlay = found->second;
    overlay.table_window = match.table_window;
    overlay.owned = false;
    overlay.rect.reset();
    overlay.shown = false;
  }
  wake_tracking();
  (void)emit_hud(app, label, hud_payload(app, label));
}

}  // namespace

shell::WindowOptions overlay_window_options(std::string label, const std::string& product_name) {
  shell::WindowOptions options;
  options.label = std::move(label);
  options.page = overlay_page;
  options.title = product_name + " HUD";
  options.width = built_width;
  options.height = built_height;
  options.visible = false;
  options.resizable = false;
  options.decorations = false;
  options.shadow = false;
  options.transparent = true;
  options.focus = false;
  options.focusable = false;
  options.skip_taskbar = true;
  options.always_on_top = false;
  return options;
}

void close_overlay(const shell::AppHandle& app, const std::string& label) {
  if (auto window = app.get_window(label)) (void)window->close();
}

void close_all_overlays(const shell::AppHandle& app) {
  std::vector<std::string> labels;
  {
    auto hud = lock_hud(app);
    hud->tables.clear();
    for (const auto& [label, overlay] : hud->overlays) labels.push_back(label);
    hud->overlays.clear();
  }
  // With the HUD off every refresh pass comes here: only a change wakes the tracking loop.
  if (!labels.empty()) wake_tracking();
  for (const std::string& label : labels) close_overlay(app, label);
}

void update_overlays(const shell::AppHandle& app, desktop::Desktop& desktop, const std::vector<TableMatch>& matches,
                     const std::vector<std::string>& picked) {
  std::vector<std::string> kept;
  kept.reserve(matches.size());
  for (const TableMatch& match : matches) kept.push_back(overlay_label(match.file_label));

  std::vector<std::string> stale;
  {
    auto hud = lock_hud(app);
    for (const auto& [label, overlay] : hud->overlays) {
      if (std::find(kept.begin(), kept.end(), label) == kept.end()) stale.push_back(label);
    }
  }
  // Gone from the state before the window is asked to close, so the tracking loop lets it be.
  for (const std::string& label : stale) {
    lock_hud(app)->overlays.erase(label);
    close_overlay(app, label);
  }
  if (!stale.empty()) wake_tracking();

  for (std::size_t i = 0; i < matches.size(); ++i) {
    const TableMatch& match = matches[i];
    const std::string& label = kept[i];
    std::optional<std::uint64_t> table;
    {
      auto hud = lock_hud(app);
      if (const auto found = hud->overlays.find(label); found != hud->overlays.end()) {
        table = found->second.table_window;
      }
    }
    if (table == match.table_window) {
      if (std::find(picked.begin(), picked.end(), match.file_label) != picked.end()) {
        (void)emit_hud(app, label, hud_payload(app, label));
      }
    } else if (table) {
      hand_over(app, desktop, match, label);
    } else if (!app.get_window(label)) {
      open_overlay(app, desktop, match, label);
    }
  }
}

}  // namespace selvanite::hud
