#pragma once
// Polling for a state that comes in its own time, such as a page or a process of the program under
// test: whatever the answer, it is looked at again every tenth of a second until the bound.
#include <chrono>
#include <functional>

namespace selv_test {

// Waits until `done` holds; whether it did within the timeout.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace selv_test
