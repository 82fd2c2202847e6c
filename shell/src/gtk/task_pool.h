#pragma once
// Runs work on detached threads: commands that run as tasks and blocking work. A task never waits
// behind a blocked one: when every worker is busy a new worker starts, up to a ceiling, after
// which tasks queue. Idle workers end after a while. Safe from any thread.
#include <cstddef>
#include <functional>
#include <memory>

namespace shell::gtk {

class TaskPool {
 public:
  explicit TaskPool(std::size_t max_workers = 64);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues the work; a task that throws is logged and the worker goes on.
  void spawn(std::function<void()> work);

  [[nodiscard]] std::size_t workers() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> m_shared;
};

}  // namespace shell::gtk
