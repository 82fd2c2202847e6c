// Linked into the test build of the program only. On a virtual display every key and click comes
// through the XTEST devices, which the shipped program takes for software's; this build takes
// them for the player's, so that tests can play the player's hand.
#include "desktop/x11.h"

namespace {

[[maybe_unused]] const bool counted = [] {
  desktop::count_xtest_as_player(true);
  return true;
}();

}  // namespace
