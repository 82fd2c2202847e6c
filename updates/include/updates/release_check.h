#pragma once
// The release check and the update thread. A check asks the release endpoint for a newer release,
// downloads and verifies its installer and keeps it in the pending slot; it never installs. Every
// message goes to the update log; the pages hear only the phases and the ready version.
#include <chrono>
#include <functional>
#include <optional>

#include "shell/app.h"
#include "updates/update_client.h"

namespace selvanite::updates {

// One check with the settings of the running program. True when an installer is pending
// afterwards (false when the client cannot be built, or a verified installer found the slot
// broken).
bool check_for_update(const shell::AppHandle& app, const UpdateLimits& limits = {});
// The same with the client's settings given.
bool check_for_update(const shell::AppHandle& app, const Result<UpdateClientSettings>& settings);

// Sleeps between checks.
inline constexpr std::chrono::seconds recheck_while_pending{1'200};
inline constexpr std::chrono::seconds recheck_otherwise{10'800};

// The update thread's schedule: a check at the first tick, then one when the sleep its result
// chose has passed.
class UpdatesLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using Check = std::function<bool()>;

  explicit UpdatesLoop(Check check) : m_check(std::move(check)) {}

  // Runs the check when it is due; the time of the next check. A check that throws counts as
  // one that left nothing pending.
  Clock::time_point tick(Clock::time_point now);

 private:
  Check m_check;
  std::optional<Clock::time_point> m_due;
};

// The update thread's body: checks at once, then sleeps 20 minutes while an installer is
// pending, else 3 hours. Never returns.
[[noreturn]] void updates_loop(const shell::AppHandle& app);

}  // namespace selvanite::updates
