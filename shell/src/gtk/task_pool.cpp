#include "gtk/task_pool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "base/log.h"
#include "shell/thread.h"

namespace shell::gtk {

struct TaskPool::Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> queue;
  std::size_t workers = 0;
  std::size_t idle = 0;
  std::size_t max_workers = 0;
  bool closing = false;
};

namespace {

constexpr auto idle_time = std::chrono::seconds(30);

void run_one(std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    selvanite::log_error("task failed", error.what());
  } catch (...) {
    selvanite::log_error("task failed", "unknown exception");
  }
}

void worker_body(const std::shared_ptr<TaskPool::Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    ++shared->idle;
    const bool woke =
        shared->ready.wait_for(lock, idle_time, [&] { return !shared->queue.empty() || shared->closing; });
    --shared->idle;
    if (!woke || shared->queue.empty()) {
      --shared->workers;
      return;
    }
    auto work = std::move(shared->queue.front());
    shared->queue.pop_front();
    lock.unlock();
    run_one(work);
    work = nullptr;  // captured state is released outside the lock
    lock.lock();
  }
}

}  // namespace

TaskPool::TaskPool(std::size_t max_workers) : m_shared(std::make_shared<Shared>()) {
  m_shared->max_workers = max_workers == 0 ? 1 : max_workers;
}

TaskPool::~TaskPool() {
  const std::lock_guard lock(m_shared->mutex);
  m_shared->closing = true;
  m_shared->ready.notify_all();
}

void TaskPool::spawn(std::function<void()> work) {
  bool start_worker = false;
  {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->queue.push_back(std::move(work));
    // Idle workers already cover the queued tasks only while there are at least as many of them.
    if (m_shared->idle < m_shared->queue.size() && m_shared->workers < m_shared->max_workers) {
      ++m_shared->workers;
      start_worker = true;
    }
    m_shared->ready.notify_one();
  }
  if (!start_worker) return;
  auto started = spawn_detached([shared = m_shared] { worker_body(shared); });
  if (!started) {
    selvanite::log_error("task worker not started", started.error());
    const std::lock_guard lock(m_shared->mutex);
    --m_shared->workers;
  }
}

std::size_t TaskPool::workers() const {
  const std::lock_guard lock(m_shared->mutex);
  return m_shared->workers;
}

}  // namespace shell::gtk
