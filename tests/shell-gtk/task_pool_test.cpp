#include "gtk/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Tasks that block never hold others back: all of them run at the same time. What the tasks touch
// is theirs to keep: a task may still be unlocking the mutex after the test has its answer and
// left, so nothing here may live in the test's frame.
TEST(TaskPool, BlockedTasksDoNotHoldOthersBack) {
  constexpr int count = 12;
  struct Meeting {
    std::mutex mutex;
    std::condition_variable all_started;
    int started = 0;
    std::vector<std::promise<void>> finished{count};
  };
  auto meeting = std::make_shared<Meeting>();
  std::vector<std::future<void>> finished;
  for (auto& promise : meeting->finished) finished.push_back(promise.get_future());
  shell::gtk::TaskPool pool(64);
  for (int i = 0; i < count; ++i) {
    pool.spawn([meeting, i] {
      std::unique_lock lock(meeting->mutex);
      ++meeting->started;
      meeting->all_started.notify_all();
      meeting->all_started.wait(lock, [&] { return meeting->started == count; });
      lock.unlock();
      meeting->finished[static_cast<std::size_t>(i)].set_value();
    });
  }
  for (auto& done : finished) done.get();
  EXPECT_GE(pool.workers(), 1u);
}

TEST(TaskPool, AFailingTaskDoesNotStopTheWorkers) {
  shell::gtk::TaskPool pool(1);
  pool.spawn([] { throw std::runtime_error("boom"); });
  auto next = std::make_shared<std::promise<int>>();
  auto answer = next->get_future();
  pool.spawn([next] { next->set_value(7); });
  EXPECT_EQ(answer.get(), 7);
}

TEST(TaskPool, QueuedTasksRunInOrderOnASingleWorker) {
  shell::gtk::TaskPool pool(1);
  auto order = std::make_shared<std::vector<int>>();
  auto done = std::make_shared<std::promise<std::vector<int>>>();
  auto ran = done->get_future();
  for (int i = 0; i < 5; ++i) pool.spawn([order, i] { order->push_back(i); });
  pool.spawn([order, done] { done->set_value(*order); });
  EXPECT_EQ(ran.get(), (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
