#pragma once
// Work handed to the event-loop thread from any thread, run from an idle source of the default
// main context. The event-loop thread never waits on another thread; other threads may wait for
// their work's result. Once the loop has ended, queued work is dropped and waiting callers get
// an error instead of waiting forever.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/error.h"

namespace shell::gtk {

class UiQueue {
 public:
  // The thread that builds the queue is the event-loop thread.
  UiQueue();
  ~UiQueue();
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;

  [[nodiscard]] bool on_main_thread() const { return std::this_thread::get_id() == m_main_thread; }

  // Queues work and returns at once; an error once the loop has ended.
  selvanite::Result<void> post(std::function<void()> work);

  // Runs work on the event-loop thread and returns its result: at once on that thread, else after
  // waiting for it.
  template <class T>
  selvanite::Result<T> call(std::function<selvanite::Result<T>()> work) {
    if (on_main_thread()) return work();
    struct Waiter {
      std::mutex mutex;
      std::condition_variable done;
      std::optional<selvanite::Result<T>> result;
      void finish(selvanite::Result<T> value) {
        const std::lock_guard lock(mutex);
        if (!result) result = std::move(value);
        done.notify_all();
      }
    };
    auto waiter = std::make_shared<Waiter>();
    auto posted = enqueue([waiter, work = std::move(work)] { waiter->finish(work()); },
                          [waiter] { waiter->finish(selvanite::fail("the event loop has ended")); });
    if (!posted) return std::unexpected(posted.error());
    std::unique_lock lock(waiter->mutex);
    waiter->done.wait(lock, [&] { return waiter->result.has_value(); });
    return std::move(*waiter->result);
  }

  // Ends the queue: queued work is dropped (its waiters answered) and later posts fail.
  void close();

  struct State;

 private:
  selvanite::Result<void> enqueue(std::function<void()> run, std::function<void()> drop);

  std::thread::id m_main_thread;
  std::shared_ptr<State> m_state;
};

}  // namespace shell::gtk
