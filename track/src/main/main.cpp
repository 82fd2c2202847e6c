#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/app_main.h"

int main(int argc, char** argv) {
  const int code = selvanite::app::app_main(std::vector<std::string>(argv, argv + argc));
  // The worker threads run for the life of the process and are never joined: ending it without
  // destroying static objects keeps them from running into torn-down globals on the way out.
  std::fflush(nullptr);
  std::quick_exit(code);
}
