#pragma once
// How the loop threads of table management sleep while they have nothing to do: until their
// desktop reports an event (a change they watch), until another thread rings (after a change of
// the shared facts they act on: the grid's switches, the pop queue), or until the nap is over. A
// loop that ticks while nothing changes costs a wake-up per tick for nothing.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "desktop/desktop.h"

namespace selvanite::tiles {

class Doorbell {
 public:
  // Any thread.
  void ring();
  // Sleeps until rung, until `desktop` has events (none: rings only), or for `longest`; false when
  // the time ran out. A ring that came since the last nap ends the next one at once. A desktop that
  // cannot block (the memory desktop of tests) answers at once: the nap then sleeps until rung or
  // for `longest`.
  bool nap(desktop::Desktop* desktop, std::chrono::milliseconds longest);

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_rung = false;
  desktop::Desktop* m_waiting = nullptr;  // the desktop being waited on, woken by a ring
};

// A doorbell for one loop thread, rung by every ring_loops() from then on.
[[nodiscard]] std::shared_ptr<Doorbell> loop_doorbell();

// Rings the doorbell of every loop: the grid or the pop queue changed.
void ring_loops();

}  // namespace selvanite::tiles
