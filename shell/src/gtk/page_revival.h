#pragma once
// What a window does when its page's web process ends (killed, crashed, out of memory): it loads
// its page again in a new process, a few times in a row; a page whose process keeps ending is
// left for a page that says so and offers to try again, so that a page that cannot live does not
// restart without end. The player's try again starts a fresh count.
#include <chrono>
#include <deque>

namespace shell::gtk {

class PageRevival {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Step { Reload, ShowFailure, Leave };

  // At most this many loads again within this time, counted from the oldest end still in it.
  static constexpr int max_reloads = 3;
  static constexpr std::chrono::seconds within{60};

  // The page's process ended at `now`: reload it, say that it keeps ending (once), or leave the
  // window as it is (the page that says so ended too).
  [[nodiscard]] Step ended(Clock::time_point now);
  // The player asked to try again.
  void retried() { m_ends.clear(); }

 private:
  std::deque<Clock::time_point> m_ends;
};

}  // namespace shell::gtk
