#pragma once
// Writes the kept files ("state.json", "marks.json") on a thread of its own, so that a save holds
// neither the sync state's lock nor the event loop while the text is built, written and flushed
// to disk. Saves of one file coalesce: a save that waits is replaced by a newer one of the same
// file, so only the newest content is written, and always after the older ones. A save can be
// waited on: whoever asks for it may give a function that runs once it is on disk (or has
// failed), and hears which. When the process ends through exit or quick_exit, every writer first writes what it
// was given. Safe from any thread.
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/error.h"
#include "sync/kept_file.h"

namespace selvanite::sync {

class StateWriter {
 public:
  // Starts the writer's thread; an error when it cannot be created.
  [[nodiscard]] static Result<std::shared_ptr<StateWriter>> start();

  StateWriter(const StateWriter&) = delete;
  StateWriter& operator=(const StateWriter&) = delete;
  // Writes what waits, then ends the thread.
  ~StateWriter();

  // Queues the save in place of one of the same path that waits; returns at once. `done` runs on
  // the writer's thread, without any lock of the writer, once that content or a newer one of the
  // same file has been written or has failed (and been logged), with that write's outcome; a
  // failing `done` is logged. A
  // move aside that was asked for is owed until it succeeds, whichever save of the file asked.
  void submit(FileSave save, SaveDone done = {});
  // Returns once every save submitted before the call has been written or has failed, and its
  // `done` has run.
  void flush();

 private:
  // One kept file: the save that waits and who waits for it.
  struct Slot {
    std::optional<FileSave> waiting;
    std::vector<SaveDone> waiters;
    bool keep_aside_owed = false;  // a failed move aside, to try again with the next save
  };

  StateWriter() = default;
  void run();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<std::filesystem::path, Slot> m_slots;
  std::size_t m_waiting = 0;  // slots with a save that waits
  bool m_writing = false;
  bool m_stopping = false;
  std::thread m_thread;
};

// One save of a kept file as the sync state asks for it: handed to the writer when there is one
// (and returns at once), else written now. `keep_unreadable` asks for what stands at the path to
// be moved aside first; it is cleared once the writer owes that, or once it is done. `done` as for
// submit; without a writer it runs before the call returns.
void save_kept_file(const std::shared_ptr<StateWriter>& writer, FileSave save, bool& keep_unreadable, SaveDone done);

// Every live writer's flush, one after the other.
void flush_state_writers();

}  // namespace selvanite::sync
