// The test programs' entry: GoogleTest's, with one guard. When the program's set-up (its
// environments: a display that would not start) or a suite's set-up fails, GoogleTest reports each
// test it then leaves out as skipped, and CTest counts a skipped test as not failed: a run that
// tested nothing would pass. Such a run ends at once with status 1, before any test is reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace {

[[noreturn]] void end_untested(const std::string& whose) {
  std::cerr << "[  FAILED  ] the set-up of " << whose << " failed (above), so no test of it ran\n";
  // What the test started is ended by the leftovers watcher once this process is gone.
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(1);
}

class SetUpFailureEndsTheRun : public ::testing::EmptyTestEventListener {
  void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& unit) override {
    if (unit.ad_hoc_test_result().Failed()) end_untested("the test program");
  }
  // Runs after the printer's own notice of the test and before the skip GoogleTest would report.
  void OnTestStart(const ::testing::TestInfo& test) override {
    const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    if (suite != nullptr && suite->ad_hoc_test_result().Failed()) end_untested(test.test_suite_name());
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SetUpFailureEndsTheRun);
  return RUN_ALL_TESTS();
}
