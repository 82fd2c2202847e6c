#include <string>
#include <vector>

#include "main/app_main.h"

int main(int argc, char** argv) {
  return selvanite::app::app_main(std::vector<std::string>(argv, argv + argc));
}
