#include "gtk/page_revival.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using shell::gtk::PageRevival;
using Step = PageRevival::Step;

// A page whose process ends at these times (seconds from a start) is loaded again a few times in a
// row; one more end within the minute shows that it stopped working, and what ends after that is
// left; ends spread out are each loaded again.
TEST(PageRevival, LoadsAgainAFewTimesThenSaysSo) {
  struct Case {
    const char* name;
    std::vector<int> ends;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases{
      {"once", {0}, {Step::Reload}},
      {"four in a row", {0, 1, 2, 3}, {Step::Reload, Step::Reload, Step::Reload, Step::ShowFailure}},
      {"and more",
       {0, 1, 2, 3, 4, 5},
       {Step::Reload, Step::Reload, Step::Reload, Step::ShowFailure, Step::Leave, Step::Leave}},
      {"spread over minutes",
       {0, 30, 61, 92, 123},
       {Step::Reload, Step::Reload, Step::Reload, Step::Reload, Step::Reload}},
      {"the oldest drops out", {0, 1, 2, 60}, {Step::Reload, Step::Reload, Step::Reload, Step::Reload}},
      {"within a minute", {0, 1, 2, 59}, {Step::Reload, Step::Reload, Step::Reload, Step::ShowFailure}},
      {"a while after saying so",
       {0, 1, 2, 3, 200},
       {Step::Reload, Step::Reload, Step::Reload, Step::ShowFailure, Step::Reload}},
  };
  for (const Case& c : cases) {
    PageRevival revival;
    const PageRevival::Clock::time_point start{};
    std::vector<Step> steps;
    for (const int end : c.ends) steps.push_back(revival.ended(start + std::chrono::seconds(end)));
    EXPECT_EQ(steps, c.steps) << c.name;
  }
}

// Trying again starts a fresh count: the page is loaded again as often as at first.
TEST(PageRevival, TryingAgainStartsAfresh) {
  PageRevival revival;
  const PageRevival::Clock::time_point start{};
  for (int i = 0; i < 4; ++i) (void)revival.ended(start + std::chrono::seconds(i));
  revival.retried();
  std::vector<Step> steps;
  for (int i = 4; i < 8; ++i) steps.push_back(revival.ended(start + std::chrono::seconds(i)));
  EXPECT_EQ(steps, (std::vector<Step>{Step::Reload, Step::Reload, Step::Reload, Step::ShowFailure}));
}

}  // namespace
