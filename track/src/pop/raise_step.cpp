#include "pop/raise_step.h"

#include <algorithm>
#include <vector>

#include "rooms/recognition.h"

namespace selvanite::pop {
namespace {

using Clock = tiles::Clock;

// A rectangle that cannot be read counts as empty at the origin.
Rect rect_of(desktop::Desktop& desktop, WindowId window) { return desktop.frame(window).value_or(Rect{}); }

bool is_table(desktop::Desktop& desktop, WindowId window) { return rooms::room_of_window(desktop, window).has_value(); }

Clock::duration age(Instant now, Instant since) { return std::max(now - since, Clock::duration::zero()); }

struct Context {
  WindowId foreground = desktop::no_window;
  bool recent_input = false;
  std::optional<desktop::Point> cursor;
};

bool may_raise(desktop::Desktop& desktop, const Context& context, WindowId candidate, std::size_t index,
               const std::vector<WindowId>& queued) {
  for (std::size_t j = 0; j < index; ++j) {
    if (inset_overlap(rect_of(desktop, candidate), rect_of(desktop, queued[j]))) return false;
  }
  if (context.recent_input) {
    if (context.cursor && rect_of(desktop, candidate).contains(*context.cursor)) return false;
    if (inset_overlap(rect_of(desktop, candidate), rect_of(desktop, context.foreground))) return false;
  }
  return true;
}

}  // namespace

bool inset_overlap(Rect a, Rect b) {
  const auto left = [](Rect r) { return static_cast<std::int64_t>(r.x); };
  const auto top = [](Rect r) { return static_cast<std::int64_t>(r.y); };
  const auto right = [](Rect r) { return static_cast<std::int64_t>(r.x) + r.width; };
  const auto bottom = [](Rect r) { return static_cast<std::int64_t>(r.y) + r.height; };
  const std::int64_t m = overlap_margin;
  return left(a) + m < right(b) - m && left(b) + m < right(a) - m && top(a) + m < bottom(b) - m &&
         top(b) + m < bottom(a) - m;
}

bool covered_by_table(desktop::Desktop& desktop, WindowId window) {
  const Rect own = rect_of(desktop, window);
  using desktop::Facts;
  const std::vector<desktop::WindowInfo> stack = desktop.windows(Facts::state | Facts::owner | Facts::frame);
  const auto at = std::ranges::find(stack, window, &desktop::WindowInfo::id);
  if (at == stack.end()) return false;
  // Nearest first, as a walk up the stacking order meets them.
  for (auto above = std::make_reverse_iterator(at); above != stack.rend(); ++above) {
    if (!above->visible || above->minimised || above->owner != desktop::no_window) continue;
    if (inset_overlap(rect_of(desktop, above->id), own) && is_table(desktop, above->id)) return true;
  }
  return false;
}

void raise_step(desktop::Desktop& desktop, WindowId foreground, Instant now) {
  Context context;
  context.foreground = foreground;
  if (const auto pointer = desktop.pointer()) context.cursor = pointer->at;
  {
    const auto last_input = tiles::lock_last_input();
    context.recent_input = last_input->has_value() && age(now, **last_input) < recent_input_span;
  }
  WindowId chosen = desktop::no_window;
  {
    auto pop = tiles::lock_pop_state();
    if (!pop->enabled) return;
    std::erase_if(pop->queue, [&](const tiles::WaitingTable& entry) {
      const auto waited = std::chrono::duration_cast<std::chrono::seconds>(age(now, entry.queued));
      return entry.hwnd == foreground || waited >= longest_wait || !desktop.exists(entry.hwnd);
    });
    std::vector<WindowId> queued;
    for (const auto& entry : pop->queue) queued.push_back(entry.hwnd);
    for (std::size_t i = 0; i < pop->queue.size(); ++i) {
      tiles::WaitingTable& entry = pop->queue[i];
      bool choose = false;
      if (!entry.raised) {
        choose = may_raise(desktop, context, entry.hwnd, i, queued);
      } else if (age(now, *entry.raised) >= raise_again_after) {
        choose = covered_by_table(desktop, entry.hwnd) && may_raise(desktop, context, entry.hwnd, i, queued);
      }
      if (choose) {
        entry.raised = now;
        chosen = entry.hwnd;
        break;
      }
    }
  }
  if (chosen == desktop::no_window) return;
  // The player may be typing or clicking at the table that covered it. The guard holds input
  // before the table comes up: a press in between would reach the table unseen. The window
  // manager may raise it a moment later, or not at all: the entry guards the table only once it
  // is seen up (follow_raise_guards).
  if (covered_by_table(desktop, chosen)) {
    tiles::arm_guard(chosen, now, /*awaiting_raise=*/true);
    (void)tiles::await_guard_hold(now, guard_ready_wait);
  }
  (void)desktop.raise_no_focus(chosen);
}

void follow_raise_guards(desktop::Desktop& desktop, Instant now) {
  for (const auto& entry : tiles::raise_guards()) {
    if (!covered_by_table(desktop, entry.hwnd)) {
      tiles::confirm_raise_guard(entry.hwnd, now);
    } else if (age(now, entry.since) >= raise_seen_within) {
      tiles::disarm_raise_guard(entry.hwnd);
    }
  }
}

}  // namespace selvanite::pop
