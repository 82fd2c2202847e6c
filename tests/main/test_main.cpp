// The setup tests start the program's worker threads, which run for the life of the process as
// they do in the program: the test process ends as the program does, without destroying static
// objects under them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int code = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::quick_exit(code);
}
