#include "updates/pending_installer.h"

#include <exception>
#include <mutex>

namespace selvanite::updates {
namespace {

struct Slot {
  std::mutex mutex;
  std::optional<PendingUpdate> held;
  bool broken = false;  // a holder failed while it held the lock; lasts for the run
};

Slot& slot() {
  // Created on first use, never destroyed: the close handler may run while the process ends.
  static auto* instance = new Slot();
  return *instance;
}

// Holds the slot's lock and marks the slot broken when an exception leaves while it is held.
class Hold {
 public:
  Hold() : m_slot(slot()), m_lock(m_slot.mutex), m_exceptions(std::uncaught_exceptions()) {}
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() {
    if (std::uncaught_exceptions() > m_exceptions) m_slot.broken = true;
  }
  Slot* operator->() { return &m_slot; }

 private:
  Slot& m_slot;
  std::unique_lock<std::mutex> m_lock;
  int m_exceptions;
};

}  // namespace

Result<void> store_pending(PendingUpdate update) {
  std::optional<PendingUpdate> dropped;  // released after the lock
  Hold hold;
  if (hold->broken) return fail(std::string(poisoned_slot_text));
  dropped = std::move(hold->held);
  hold->held = std::move(update);
  return {};
}

Result<std::optional<PendingUpdate>> take_pending() {
  Hold hold;
  if (hold->broken) return fail(std::string(poisoned_slot_text));
  std::optional<PendingUpdate> taken = std::move(hold->held);
  hold->held.reset();
  return taken;
}

bool restore_pending(PendingUpdate update) {
  Hold hold;
  if (hold->broken || hold->held) return false;
  hold->held = std::move(update);
  return true;
}

std::optional<std::string> pending_update_version() {
  Hold hold;
  if (hold->broken || !hold->held) return std::nullopt;
  return hold->held->version;
}

std::optional<PendingSummary> pending_summary() {
  Hold hold;
  if (hold->broken || !hold->held) return std::nullopt;
  return PendingSummary{hold->held->version, hold->held->notes, hold->held->bytes.size()};
}

void hold_pending_slot(const std::function<void()>& work) {
  Hold hold;
  work();
}

}  // namespace selvanite::updates
