#include "hotkeys/actions.h"

#include <array>
#include <charconv>
#include <chrono>
#include <exception>
#include <string>

#include "base/log.h"
#include "hotkeys/button_presser.h"
#include "shell/thread.h"
#include "sync/marks_step.h"
#include "sync/notifications.h"
#include "sync/shared.h"
#include "tiles/place_tables.h"
#include "tiles/shared_values.h"
#include "tiles/table_stepping.h"
#include "tiles/thread_desktop.h"
#include "tiles/window_moves.h"

namespace selvanite::hotkeys {
namespace {

using Step = void (*)(const shell::AppHandle&, desktop::Desktop&, int);

struct StepAction {
  std::string_view name;
  Step step;
  int direction;
};

constexpr std::array<StepAction, 8> step_actions{{
    {"next_slot", tiles::step_slot, +1},
    {"prev_slot", tiles::step_slot, -1},
    {"next_free", tiles::step_free, +1},
    {"prev_free", tiles::step_free, -1},
    {"next_table", tiles::step_table, +1},
    {"prev_table", tiles::step_table, -1},
    {"next_in_stack", tiles::step_in_stack, +1},
    {"prev_in_stack", tiles::step_in_stack, -1},
}};

// The title as a buffer of 512 UTF-16 units holds it: at most 511 units; a pair cut in two leaves
// a lone surrogate, which reads as U+FFFD.
std::string title_as_read(const std::string& title) {
  constexpr std::size_t most_units = 511;
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < title.size()) {
    const auto lead = static_cast<unsigned char>(title[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t needs = length == 4 ? 2 : 1;
    if (units + needs > most_units) {
      std::string cut = title.substr(0, i);
      if (units < most_units) cut += "\xEF\xBF\xBD";
      return cut;
    }
    units += needs;
    i += length;
  }
  return title;
}

double unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const double seconds = std::chrono::duration<double>(since).count();
  return seconds < 0 ? 0.0 : seconds;
}

void mark(const shell::AppHandle& app) {
  const double marked_at = unix_seconds_now();
  std::string title;
  if (auto desktop = tiles::thread_desktop()) {
    const desktop::WindowId front = (*desktop)->foreground();
    if (front != desktop::no_window) title = title_as_read((*desktop)->title(front).value_or(std::string()));
  }
  bool queued = false;
  {
    auto shared = sync::lock_shared(app);
    if (shared->token) {
      sync::queue_mark(*shared, std::move(title), marked_at);
      queued = true;
    }
  }
  sync::show_notification(app, queued ? "\u2605 Hand marked" : "Sign in to mark hands");
}

void urgent() {
  desktop::WindowId first = desktop::no_window;
  {
    const auto pop = tiles::lock_pop_state();
    if (pop->queue.empty()) return;
    first = pop->queue.front().hwnd;
  }
  if (auto desktop = tiles::thread_desktop()) (void)tiles::raise_table(**desktop, first);
}

void press_on_own_thread(TableAction action) {
  (void)shell::spawn_detached([action] {
    try {
      auto desktop = tiles::thread_desktop();
      if (!desktop) {
        log_error(action_text(action) + ": nothing pressed", desktop.error());
        return;
      }
      press_table_button(**desktop, action);
    } catch (const std::exception& error) {
      log_error(action_text(action) + ": the press failed", error.what());
    } catch (...) {
      log_error(action_text(action) + ": the press failed", "unknown failure");
    }
  });
}

}  // namespace

std::optional<std::uint64_t> size_index(std::string_view action) {
  constexpr std::string_view prefix = "size_";
  if (!action.starts_with(prefix)) return std::nullopt;
  std::string_view digits = action.substr(prefix.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size() || n == 0) return std::nullopt;
  return n - 1;
}

void run_hotkey_action(const shell::AppHandle& app, std::string_view action) {
  if (action == "hud") {
    (void)app.emit_to("main", "hud-toggle", nullptr);
    return;
  }
  if (action == "mark") {
    mark(app);
    return;
  }
  if (action == "urgent") {
    urgent();
    return;
  }
  if (action == "place") {
    if (auto desktop = tiles::thread_desktop()) (void)tiles::place_tables(app, **desktop);
    return;
  }
  for (const auto& step : step_actions) {
    if (step.name != action) continue;
    if (auto desktop = tiles::thread_desktop()) step.step(app, **desktop, step.direction);
    return;
  }
  using Kind = TableAction::Kind;
  if (action == "fold") return press_on_own_thread({Kind::fold, 0});
  if (action == "call") return press_on_own_thread({Kind::call, 0});
  if (action == "raise") return press_on_own_thread({Kind::raise, 0});
  if (const auto index = size_index(action)) press_on_own_thread({Kind::size, *index});
}

Result<void> post_hotkey_action(const shell::AppHandle& app, std::string_view action) {
  return app.run_on_main_thread([app, name = std::string(action)] { run_hotkey_action(app, name); });
}

}  // namespace selvanite::hotkeys
