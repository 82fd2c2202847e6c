#pragma once
// Answers too large to hand to a page as one script value on the event loop: kept here under an
// unguessable name until the page's bridge reads them, once, from the page scheme (whole, or
// slice by slice). One that is not read within a minute (its page went away) is dropped when its
// time is up, by a timer of the owner's, not at the next answer parked. Safe from any thread.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "shell/command.h"

namespace shell::gtk {

class ParkedReplies {
 public:
  using Clock = std::chrono::steady_clock;
  // From this size on, an answer is parked rather than handed over in the bridge's message.
  static constexpr std::size_t threshold = 256 * 1024;
  static constexpr std::chrono::seconds kept_for{60};
  // Asked to call drop_expired at that time (or soon after); called from any thread, never under
  // the lock.
  using Timer = std::function<void(Clock::time_point)>;

  explicit ParkedReplies(Timer timer = {}) : m_timer(std::move(timer)) {}

  // Keeps the text for the web view (an identity only, never used as a pointer); its name.
  [[nodiscard]] selvanite::Result<std::string> park(std::string text, const void* view,
                                                    Clock::time_point now = Clock::now());
  // The text, once, when it was kept for this web view.
  [[nodiscard]] std::optional<std::string> take(std::string_view name, const void* view);
  // At most max bytes of the text from byte `from` on, when it was kept for this web view; a slice
  // shorter than max is the last, and the text goes with it. Each slice keeps the text another
  // minute.
  [[nodiscard]] std::optional<std::string> take_slice(std::string_view name, const void* view, std::size_t from,
                                                      std::size_t max, Clock::time_point now = Clock::now());
  // Drops every text not read for longer than kept_for, and asks the timer again for the next
  // one due, if any is left.
  void drop_expired(Clock::time_point now = Clock::now());
  [[nodiscard]] std::size_t size() const;

 private:
  struct Parked {
    std::string text;
    const void* view;
    Clock::time_point at;  // parked or last read
  };
  using Map = std::map<std::string, Parked, std::less<>>;
  // Takes the expired texts out (into `expired`, freed after the lock is let go); under the lock.
  void take_expired(Clock::time_point now, Map& expired);
  // When a text parked or read at that time is to be dropped.
  static Clock::time_point due(Clock::time_point at);

  Timer m_timer;
  mutable std::mutex m_mutex;
  Map m_parked;
  bool m_timer_asked = false;  // a call of drop_expired is to come
};

// What the bridge hands a page for an answer: its envelope ({"ok", "value"}), or for a large one
// a note of where the page's bridge reads it: {"parked": NAME} for a whole envelope, or
// {"parked": NAME, "member": M, "ok": true, "value": HEAD} for a text given apart, which the page
// puts into the value as member M.
[[nodiscard]] std::string deliverable(ParkedReplies& parked, const void* view, Reply reply);

}  // namespace shell::gtk
