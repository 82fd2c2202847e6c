#include "sync/save_trouble.h"

namespace selvanite::sync {

void SaveTrouble::note(std::string_view what, const Result<void>& outcome) {
  const std::lock_guard lock(m_mutex);
  if (outcome) {
    if (const auto found = m_failing.find(what); found != m_failing.end()) m_failing.erase(found);
  } else {
    m_failing.emplace(what);
  }
}

std::optional<std::string> SaveTrouble::sentence() const {
  const std::lock_guard lock(m_mutex);
  if (m_failing.empty()) return std::nullopt;
  return std::string(m_failing.contains("marks") && !m_failing.contains("state") ? marks_not_saved
                                                                                 : settings_not_saved);
}

SaveDone noting(std::shared_ptr<SaveTrouble> trouble, std::string what, SaveDone then) {
  return [trouble = std::move(trouble), what = std::move(what),
          then = std::move(then)](const Result<void>& outcome) mutable {
    if (trouble) trouble->note(what, outcome);
    if (then) then(outcome);
  };
}

}  // namespace selvanite::sync
