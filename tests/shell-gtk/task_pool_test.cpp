#include "gtk/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

namespace {

// Tasks that block never hold others back: all of them run at the same time.
TEST(TaskPool, BlockedTasksDoNotHoldOthersBack) {
  constexpr int count = 12;
  shell::gtk::TaskPool pool(64);
  std::mutex mutex;
  std::condition_variable all_started;
  int started = 0;
  std::vector<std::promise<void>> finished(count);
  for (int i = 0; i < count; ++i) {
    pool.spawn([&, i] {
      std::unique_lock lock(mutex);
      ++started;
      all_started.notify_all();
      all_started.wait(lock, [&] { return started == count; });
      finished[static_cast<std::size_t>(i)].set_value();
    });
  }
  for (auto& done : finished) done.get_future().get();
  EXPECT_GE(pool.workers(), 1u);
}

TEST(TaskPool, AFailingTaskDoesNotStopTheWorkers) {
  shell::gtk::TaskPool pool(1);
  pool.spawn([] { throw std::runtime_error("boom"); });
  std::promise<int> next;
  pool.spawn([&] { next.set_value(7); });
  EXPECT_EQ(next.get_future().get(), 7);
}

TEST(TaskPool, QueuedTasksRunInOrderOnASingleWorker) {
  shell::gtk::TaskPool pool(1);
  std::vector<int> order;
  std::promise<void> done;
  for (int i = 0; i < 5; ++i) pool.spawn([&, i] { order.push_back(i); });
  pool.spawn([&] { done.set_value(); });
  done.get_future().get();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
