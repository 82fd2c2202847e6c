#pragma once
// A busy desktop for benchmarks: 200 top-level windows of real client processes on a private X
// session (Xvfb + openbox), 12 of them poker tables — six of a native PokerStars client, six of
// Winamax under Wine — and the rest other programs' windows, the client's lobbies and owned
// dialogs among them. The memory desktop gets the same mix.
#include <memory>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/memory.h"
#include "support/x_session.h"
#include "tools/fake_table_client.h"

namespace tools {

constexpr int busy_tables = 12;
constexpr int busy_windows = 200;

struct BusyDesktop {
  std::unique_ptr<selv_test::XSession> session;
  std::vector<std::unique_ptr<FakeTableClient>> clients;
  std::unique_ptr<desktop::Desktop> desktop;  // none when the session or the connection failed

  // Opens the windows and waits until the window manager manages them all (the reason for any
  // shortfall on standard error).
  [[nodiscard]] static std::unique_ptr<BusyDesktop> open();
};

// The same mix on the memory desktop: tables first among every sixteenth window.
void fill_busy(desktop::MemoryDesktop& d);

}  // namespace tools
