#include "updates/updates_paths.h"

namespace selvanite::updates {

UpdatesPathsCell::~UpdatesPathsCell() { delete m_value.load(std::memory_order_acquire); }

bool UpdatesPathsCell::set(UpdatesPaths paths) {
  auto* fresh = new UpdatesPaths(std::move(paths));
  const UpdatesPaths* expected = nullptr;
  if (m_value.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return true;
  delete fresh;
  return false;
}

const UpdatesPaths* UpdatesPathsCell::get() const { return m_value.load(std::memory_order_acquire); }

UpdatesPathsCell& updates_paths() {
  // Never destroyed: worker threads may still log while the process exits.
  static auto* cell = new UpdatesPathsCell();
  return *cell;
}

}  // namespace selvanite::updates
