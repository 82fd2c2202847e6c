#pragma once
// Writes "state.json" on a thread of its own, so that a save holds neither the sync state's lock
// nor the event loop while the JSON text is built, written and flushed to disk. Saves coalesce: a
// snapshot that waits is replaced by a newer one, so only the newest state is written, and always
// after the older ones. When the process ends through exit or quick_exit, every writer first
// writes what it was given. Safe from any thread.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/error.h"
#include "sync/state_file.h"

namespace selvanite::sync {

class StateWriter {
 public:
  // Starts the writer's thread; an error when it cannot be created.
  [[nodiscard]] static Result<std::shared_ptr<StateWriter>> start();

  StateWriter(const StateWriter&) = delete;
  StateWriter& operator=(const StateWriter&) = delete;
  // Writes what waits, then ends the thread.
  ~StateWriter();

  // Queues the snapshot in place of one that waits; returns at once. A move aside that was asked
  // for is owed until it succeeds, whichever snapshot asked for it.
  void submit(StateSnapshot snapshot);
  // Returns once every snapshot submitted before the call has been written or has failed.
  void flush();

 private:
  StateWriter() = default;
  void run();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::optional<StateSnapshot> m_waiting;
  bool m_writing = false;
  bool m_stopping = false;
  bool m_keep_aside_owed = false;  // a failed move aside, to try again with the next snapshot
  std::thread m_thread;
};

// Every live writer's flush, one after the other.
void flush_state_writers();

}  // namespace selvanite::sync
