#include "gtk/page_revival.h"

namespace shell::gtk {

PageRevival::Step PageRevival::ended(Clock::time_point now) {
  while (!m_ends.empty() && now - m_ends.front() >= within) m_ends.pop_front();
  m_ends.push_back(now);
  const auto ends = static_cast<int>(m_ends.size());
  if (ends <= max_reloads) return Step::Reload;
  return ends == max_reloads + 1 ? Step::ShowFailure : Step::Leave;
}

}  // namespace shell::gtk
