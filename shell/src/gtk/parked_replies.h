#pragma once
// Answers too large to hand to a page as one script value on the event loop: kept here under an
// unguessable name until the page's bridge reads them, once, from the page scheme (whole, or
// slice by slice). One that is not read within a minute (its page went away) is
// dropped. Safe from any thread.
#include <chrono>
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
  [[nodiscard]] std::size_t size() const;

 private:
  struct Parked {
    std::string text;
    const void* view;
    Clock::time_point at;
  };
  mutable std::mutex m_mutex;
  std::map<std::string, Parked, std::less<>> m_parked;
};

// What the bridge hands a page for an answer: its envelope ({"ok", "value"}), or for a large one
// a note of where the page's bridge reads it: {"parked": NAME} for a whole envelope, or
// {"parked": NAME, "member": M, "ok": true, "value": HEAD} for a text given apart, which the page
// puts into the value as member M.
[[nodiscard]] std::string deliverable(ParkedReplies& parked, const void* view, Reply reply);

}  // namespace shell::gtk
