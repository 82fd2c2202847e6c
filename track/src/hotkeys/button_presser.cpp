#include "hotkeys/button_presser.h"

#include <array>
#include <cmath>
#include <limits>
#include <thread>

#include "base/log.h"
#include "tiles/table_stepping.h"
#include "tiles/tables.h"
#include "tiles/window_moves.h"

namespace selvanite::hotkeys {
namespace {

constexpr std::size_t probe_count = 5;
constexpr int lit_needed = 3;
constexpr std::chrono::milliseconds click_hold{15};

// The colour as Windows hands it over: 0x00BBGGRR.
std::uint32_t colorref_of(std::uint32_t rgb) {
  const std::uint32_t r = (rgb >> 16) & 0xFF;
  const std::uint32_t g = (rgb >> 8) & 0xFF;
  const std::uint32_t b = rgb & 0xFF;
  return (b << 16) | (g << 8) | r;
}

// How many probes show the lit colour. The table's own pixels are read, not the screen's: a HUD
// panel of this program may stand over the Check / Call row, and its colours are not the table's.
int lit_probes(desktop::Desktop& desktop, desktop::WindowId table, reader::Paint paint,
               const std::array<desktop::Point, probe_count>& probes) {
  std::array<desktop::Rect, probe_count> areas{};
  for (std::size_t k = 0; k < probes.size(); ++k) areas[k] = {probes[k].x, probes[k].y, 1, 1};
  int count = 0;
  for (const auto& pixels : desktop.read_window_pixels(table, areas)) {
    if (pixels && !pixels->rgb.empty() && lit(paint, pixels->rgb.front())) ++count;
  }
  return count;
}

std::pair<float, float> button_shares(const reader::Keys& keys, TableAction action) {
  switch (action.kind) {
    case TableAction::Kind::fold: return {keys.fold[0], keys.fold[1]};
    case TableAction::Kind::call: return {keys.call[0], keys.call[1]};
    case TableAction::Kind::raise: return {keys.raise[0], keys.raise[1]};
    case TableAction::Kind::size: break;
  }
  return {keys.sizes[action.size], keys.sizes_y};
}

}  // namespace

std::string action_text(TableAction action) {
  switch (action.kind) {
    case TableAction::Kind::fold: return "Fold";
    case TableAction::Kind::call: return "Call";
    case TableAction::Kind::raise: return "Raise";
    case TableAction::Kind::size: break;
  }
  return "Size(" + std::to_string(action.size) + ")";
}

std::int32_t round_to_pixel(float value) {
  if (std::isnan(value)) return 0;
  const float rounded = std::round(value);
  if (rounded >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (rounded < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

float anchor_factor(const reader::Layout& layout, float width, float height) {
  if (!layout.anchor) return 1.0f;
  const float aw = (*layout.anchor)[0];
  const float ah = (*layout.anchor)[1];
  return ((ah / aw) * width) / height;
}

desktop::Point share_to_pixel(desktop::Rect window, float f, float x_share, float y_share) {
  const auto w = static_cast<float>(window.width);
  const auto h = static_cast<float>(window.height);
  const float y_factor = 1.0f - f * (1.0f - y_share);
  return {window.x + round_to_pixel(x_share * w), window.y + round_to_pixel(y_factor * h)};
}

bool lit(reader::Paint paint, std::uint32_t rgb) {
  const std::uint32_t colour = colorref_of(rgb);
  const std::uint32_t r = colour & 0xFF;
  const std::uint32_t g = (colour >> 8) & 0xFF;
  const std::uint32_t b = (colour >> 16) & 0xFF;
  if (paint == reader::Paint::ipoker) return (colour & 0xFFFFFF) > 0x78FFFF && 2 * r < b;
  return r >= 81 && 2 * r > 5 * g && 2 * r > 5 * b;
}

void press_table_button(desktop::Desktop& desktop, TableAction action, const Pause& pause) {
  const std::string name = action_text(action);
  const std::vector<tiles::TableWindow> tables = tiles::collect_tables(desktop);
  const auto target = tiles::hotkey_target(desktop, tables);
  if (!target) {
    log_line(name + ": no table under the cursor or in front");
    return;
  }
  const auto layout = reader::for_room(target->room);
  if (!layout || !layout->keys) {
    log_line(name + ": " + target->room + " has no buttons measured");
    return;
  }
  const reader::Keys& keys = *layout->keys;
  if (action.kind == TableAction::Kind::size && action.size >= keys.sizes.size()) {
    log_line(name + ": " + target->room + " has " + std::to_string(keys.sizes.size()) + " size buttons");
    return;
  }
  const auto [bx, by] = button_shares(keys, action);
  const desktop::Rect rect = target->rect;
  const float f = anchor_factor(*layout, static_cast<float>(rect.width), static_cast<float>(rect.height));

  const float from = keys.lit_x[0];
  const float span = keys.lit_x[1] - from;
  std::array<desktop::Point, probe_count> probes{};
  for (std::size_t k = 0; k < probes.size(); ++k) {
    const float x_share = (static_cast<float>(k) * span) * 0.25f + from;
    probes[k] = share_to_pixel(rect, f, x_share, keys.call[1]);
  }
  if (lit_probes(desktop, target->hwnd, layout->paint, probes) < lit_needed) {
    log_line(name + ": table " + hex(target->hwnd) + " is not waiting on the player \u2014 nothing pressed");
    return;
  }
  const desktop::Point at = share_to_pixel(rect, f, bx, by);
  tiles::focus_table(desktop, target->hwnd);
  (void)desktop.post_mouse(target->hwnd, desktop::MouseMessage::move, at);
  (void)desktop.post_mouse(target->hwnd, desktop::MouseMessage::left_down, at);
  if (pause) {
    pause(click_hold);
  } else {
    std::this_thread::sleep_for(click_hold);
  }
  (void)desktop.post_mouse(target->hwnd, desktop::MouseMessage::left_up, at);
  log_line(name + " pressed on table " + hex(target->hwnd) + " at (" + std::to_string(at.x) + ", " +
           std::to_string(at.y) + ")");
}

}  // namespace selvanite::hotkeys
