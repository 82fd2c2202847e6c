#include "pop/guard_aim.h"

#include <algorithm>
#include <iterator>

#include "base/log.h"
#include "pop/raise_step.h"
#include "tiles/thread_desktop.h"

namespace selvanite::pop {
namespace {

bool young(const tiles::RecentTable& entry, tiles::Instant now) {
  return std::max(now - entry.since, tiles::Clock::duration::zero()) < tiles::guard_span;
}

// An entry guards its table unless its raise is awaited and the table is not seen up yet.
bool guards(desktop::Desktop& desktop, const tiles::RecentTable& entry) {
  return !entry.awaiting_raise || came_up(desktop, entry.hwnd);
}

}  // namespace

std::vector<tiles::RecentTable> young_guard_entries(tiles::Instant now) {
  std::vector<tiles::RecentTable> out;
  const auto recent = tiles::lock_recent_tables();
  std::ranges::copy_if(*recent, std::back_inserter(out), [&](const auto& entry) { return young(entry, now); });
  return out;
}

bool came_up(desktop::Desktop& desktop, desktop::WindowId table) { return !covered_by_table(desktop, table); }

desktop::WindowId guarded_for_key(desktop::Desktop& desktop, tiles::Instant now) {
  const std::vector<tiles::RecentTable> entries = young_guard_entries(now);
  if (entries.empty()) return desktop::no_window;
  const desktop::WindowId front = desktop.foreground();
  const auto pointer = desktop.pointer();
  for (const auto& entry : entries) {
    const bool aimed =
        entry.hwnd == front || (pointer && desktop.frame(entry.hwnd).value_or(desktop::Rect{}).contains(pointer->at));
    if (aimed && guards(desktop, entry)) return entry.hwnd;
  }
  return desktop::no_window;
}

desktop::WindowId guarded_for_click(desktop::Desktop& desktop, desktop::Point at, tiles::Instant now) {
  for (const auto& entry : young_guard_entries(now)) {
    if (desktop.frame(entry.hwnd).value_or(desktop::Rect{}).contains(at) && guards(desktop, entry)) return entry.hwnd;
  }
  return desktop::no_window;
}

bool guard_drops_shortcut(std::uint32_t vk, tiles::Instant now) {
  if (young_guard_entries(now).empty()) return false;
  const auto desktop = tiles::thread_desktop();
  if (!desktop) return false;
  const desktop::WindowId table = guarded_for_key(**desktop, now);
  if (table == desktop::no_window) return false;
  log_line("guard: key " + hex(vk) + " dropped, table " + hex(table) + " just came under the player");
  return true;
}

}  // namespace selvanite::pop
