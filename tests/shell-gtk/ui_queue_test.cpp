#include "gtk/ui_queue.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using shell::gtk::UiQueue;

// Runs the default main context until `done` holds.
template <class F>
void iterate_until(F done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

TEST(UiQueue, WorkFromOtherThreadsRunsOnTheLoopThreadInOrder) {
  UiQueue queue;
  std::vector<int> order;
  std::vector<bool> on_loop;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(queue.post([&, i] {
        order.push_back(i);
        on_loop.push_back(queue.on_main_thread());
      }));
    }
  });
  worker.join();
  iterate_until([&] { return order.size() == 3; });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(on_loop, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(queue.on_main_thread());
}

TEST(UiQueue, CallersWaitForTheResultFromTheLoop) {
  UiQueue queue;
  bool ran = false;
  auto answer = std::async(std::launch::async, [&] {
    return queue.call<int>([&]() -> selvanite::Result<int> {
      ran = true;
      return queue.on_main_thread() ? 42 : -1;
    });
  });
  iterate_until([&] { return ran; });
  const auto result = answer.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 42);
  // On the loop thread the work runs at once.
  EXPECT_EQ(*queue.call<int>([]() -> selvanite::Result<int> { return 5; }), 5);
}

TEST(UiQueue, AfterTheLoopEndsWaitersGetAnErrorAndPostsFail) {
  UiQueue queue;
  // Nobody runs the loop: whether the call is queued before close() (and dropped) or after it
  // (and refused), its caller gets the error instead of waiting forever.
  auto answer =
      std::async(std::launch::async, [&] { return queue.call<int>([]() -> selvanite::Result<int> { return 1; }); });
  queue.close();
  const auto result = answer.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "the event loop has ended");
  const auto posted = queue.post([] {});
  ASSERT_FALSE(posted);
  EXPECT_EQ(posted.error().text, "the event loop has ended");
}

}  // namespace
