#include "updates/install_request.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/log.h"
#include "updates/installer_launch.h"
#include "updates/pending_installer.h"
#include "updates/release_check.h"
#include "updates/update_events.h"

namespace selvanite::updates {
namespace {

// One install at a time. A call that comes while another is under way waits for it (holding no
// lock meanwhile); once an installer has started for a program, that program is ending, and a
// later call has nothing to install: it must not check, download and start a second one.
class InstallTurn {
 public:
  // The turn of one call, given back when it goes (whatever ends the call).
  struct Held {
    Held(InstallTurn& turn, shell::AppHandle app) : m_turn(turn), m_app(std::move(app)) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { m_turn.give_back(m_app, started); }
    bool started = false;  // the call started an installer

   private:
    InstallTurn& m_turn;
    shell::AppHandle m_app;
  };

  // Waits for the install under way; none when an installer already started for this program.
  std::unique_ptr<Held> take(const shell::AppHandle& app) {
    std::unique_lock lock(m_mutex);
    m_free.wait(lock, [this] { return !m_busy; });
    if (started_for(app)) return nullptr;
    m_busy = true;
    return std::make_unique<Held>(*this, app);
  }

 private:
  void give_back(const shell::AppHandle& app, bool started) {
    {
      const std::lock_guard lock(m_mutex);
      m_busy = false;
      if (started) m_started = app.core();
    }
    m_free.notify_all();
  }

  [[nodiscard]] bool started_for(const shell::AppHandle& app) const {
    const auto started = m_started.lock();
    return started && started == app.core();
  }

  std::mutex m_mutex;
  std::condition_variable m_free;
  bool m_busy = false;
  std::weak_ptr<shell::AppCore> m_started;
};

InstallTurn& install_turn() {
  static InstallTurn turn;
  return turn;
}

Result<void> install_now(const shell::AppHandle& app, const Result<UpdateClientSettings>& settings) {
  (void)check_for_update(app, settings);
  emit_update_phase(app, starting_installer_phase);
  auto taken = take_pending();
  if (!taken) return fail("pending slot poisoned: " + taken.error().text);
  if (!*taken) return fail(std::string(no_update_ready));
  PendingUpdate update = std::move(**taken);
  auto launched = launch_installer(update.version, update.bytes, true);
  if (!launched) {
    (void)restore_pending(std::move(update));
    return fail("could not start the installer: " + launched.error().text);
  }
  write_stderr_line("[updates] installing " + update.version + " with restart");
  app.exit(0);
  return {};
}

}  // namespace

Result<void> update_install_and_restart(const shell::AppHandle& app, const UpdateLimits& limits) {
  auto settings = update_client_settings(app);
  if (settings) settings->limits = limits;
  return update_install_and_restart(app, settings);
}

Result<void> update_install_and_restart(const shell::AppHandle& app, const Result<UpdateClientSettings>& settings) {
  const auto held = install_turn().take(app);
  if (!held) return fail(std::string(no_update_ready));
  auto installed = install_now(app, settings);
  held->started = installed.has_value();
  return installed;
}

}  // namespace selvanite::updates
