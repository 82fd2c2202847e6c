#include "tiles/loop_doorbell.h"

#include <vector>

namespace selvanite::tiles {
namespace {

std::mutex doorbells_mutex;
std::vector<std::shared_ptr<Doorbell>> doorbells;

}  // namespace

void Doorbell::ring() {
  const std::lock_guard lock(m_mutex);
  m_rung = true;
  if (m_waiting != nullptr) m_waiting->wake();
  m_changed.notify_all();
}

bool Doorbell::nap(desktop::Desktop* desktop, std::chrono::milliseconds longest) {
  std::unique_lock lock(m_mutex);
  if (std::exchange(m_rung, false)) return true;
  if (desktop != nullptr) {
    m_waiting = desktop;
    lock.unlock();
    const auto start = std::chrono::steady_clock::now();
    const bool events = desktop->wait_for_events(longest);
    const bool waited = std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(1);
    lock.lock();
    m_waiting = nullptr;
    const bool rung = std::exchange(m_rung, false);
    if (events || rung) return true;
    if (waited) return false;
  }
  const bool rung = m_changed.wait_for(lock, longest, [&] { return m_rung; });
  m_rung = false;
  return rung;
}

std::shared_ptr<Doorbell> loop_doorbell() {
  auto made = std::make_shared<Doorbell>();
  const std::lock_guard lock(doorbells_mutex);
  doorbells.push_back(made);
  return made;
}

void ring_loops() {
  std::vector<std::shared_ptr<Doorbell>> all;
  {
    const std::lock_guard lock(doorbells_mutex);
    all = doorbells;
  }
  for (const auto& doorbell : all) doorbell->ring();
}

}  // namespace selvanite::tiles
