#include "updates/release_check.h"

#include <exception>
#include <thread>

#include "updates/pending_installer.h"
#include "updates/update_events.h"
#include "updates/updates_log.h"

namespace selvanite::updates {

bool check_for_update(const shell::AppHandle& app, const UpdateLimits& limits) {
  auto settings = update_client_settings(app);
  if (settings) settings->limits = limits;
  return check_for_update(app, settings);
}

bool check_for_update(const shell::AppHandle& app, const Result<UpdateClientSettings>& settings) {
  auto client = settings ? UpdateClient::build(*settings) : std::unexpected(settings.error());
  if (!client) {
    updates_log("updater unavailable: " + client.error().text);
    return false;
  }
  emit_update_phase(app, checking_phase);
  auto checked = client->check();
  if (!checked) {
    updates_log("check failed: " + checked.error().text);
    return pending_update_version().has_value();
  }
  if (!*checked) {
    updates_log("checked: already up to date");
    return pending_update_version().has_value();
  }
  const OfferedUpdate& offer = **checked;
  const std::string& v = offer.version;
  // A release that is already pending costs nothing but the manifest's request.
  if (pending_update_version() == v) return true;

  updates_log(v + " available (running " + offer.current_version + ")");
  emit_update_phase(app, downloading_phase(v));
  auto bytes = client->download(offer);
  if (!bytes) {
    updates_log("download/verify failed for " + v + ": " + bytes.error().text);
    return pending_update_version().has_value();
  }
  const std::size_t size = bytes->size();
  const std::optional<std::string> old = pending_update_version();
  if (auto stored = store_pending({v, offer.notes.value_or(""), std::move(*bytes)}); !stored) {
    // The slot cannot hold it: say so rather than announce an installer that is not there.
    updates_log("pending slot poisoned: " + stored.error().text);
    return false;
  }
  const std::string head = v + " downloaded (" + std::to_string(size) + " bytes) \u2014 ";
  updates_log(old ? head + "REPLACES the pending " + *old
                  : head + "offered by the Update button, installs on quit otherwise");
  emit_update_ready(app, v);
  return true;
}

UpdatesLoop::Clock::time_point UpdatesLoop::tick(Clock::time_point now) {
  if (m_due && now < *m_due) return *m_due;
  bool pending = false;
  try {
    pending = m_check();
  } catch (const std::exception& error) {
    updates_log(std::string("check failed: ") + error.what());
  } catch (...) {
    updates_log("check failed: unknown failure");
  }
  m_due = now + (pending ? recheck_while_pending : recheck_otherwise);
  return *m_due;
}

void updates_loop(const shell::AppHandle& app) {
  UpdatesLoop loop([app] { return check_for_update(app); });
  for (;;) std::this_thread::sleep_until(loop.tick(UpdatesLoop::Clock::now()));
}

}  // namespace selvanite::updates
