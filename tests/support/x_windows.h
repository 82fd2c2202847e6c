#pragma once
// The top-level windows of a display as the window manager lists them, read from outside.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace selv_test {

struct ClientWindow {
  unsigned long id = 0;
  std::string title;
  int x = 0, y = 0;  // the client area, root coordinates
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;  // 0 when the window sets none
  bool decorated = true;              // false when it asks the window manager for no frame
  int pid = 0;
};

[[nodiscard]] std::vector<ClientWindow> client_windows(const std::string& display);

// Waits until a mapped window with this title is listed.
[[nodiscard]] std::optional<ClientWindow> wait_for_window(const std::string& display, const std::string& title,
                                                          std::chrono::milliseconds timeout);

// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
void request_close(const std::string& display, unsigned long window);

}  // namespace selv_test
