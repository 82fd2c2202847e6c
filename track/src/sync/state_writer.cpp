#include "sync/state_writer.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <vector>

#include "base/log.h"

namespace selvanite::sync {
namespace {

// The live writers, for the flush at the end of the process.
struct Registry {
  std::mutex mutex;
  std::vector<StateWriter*> writers;
};

Registry& registry() {
  static auto* live = new Registry;  // never destroyed: exit handlers use it last
  return *live;
}

void flush_at_exit() { flush_state_writers(); }

// Runs the work; a failure is logged with the text and goes no further.
template <class Work>
void guarded(const std::string& text, const Work& work) {
  try {
    work();
  } catch (const std::exception& error) {
    log_error(text, error.what());
  } catch (...) {
    log_error(text, "unknown exception");
  }
}

void register_exit_flush() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(flush_at_exit);
    std::at_quick_exit(flush_at_exit);
  });
}

}  // namespace

Result<std::shared_ptr<StateWriter>> StateWriter::start() {
  std::shared_ptr<StateWriter> writer(new StateWriter());
  try {
    writer->m_thread = std::thread([raw = writer.get()] { raw->run(); });
  } catch (const std::system_error& error) {
    return fail(std::string("the state writer could not start: ") + error.what());
  }
  register_exit_flush();
  const std::lock_guard lock(registry().mutex);
  registry().writers.push_back(writer.get());
  return writer;
}

StateWriter::~StateWriter() {
  {
    const std::lock_guard lock(registry().mutex);
    std::erase(registry().writers, this);
  }
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void StateWriter::submit(FileSave save, SaveDone done) {
  {
    const std::lock_guard lock(m_mutex);
    Slot& slot = m_slots[save.path];
    if (slot.waiting) {
      save.keep_aside = save.keep_aside || slot.waiting->keep_aside;
    } else {
      ++m_waiting;
    }
    slot.waiting = std::move(save);
    if (done) slot.waiters.push_back(std::move(done));
  }
  m_changed.notify_all();
}

void StateWriter::flush() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return m_waiting == 0 && !m_writing; });
}

void StateWriter::run() {
  std::unique_lock lock(m_mutex);
  std::filesystem::path last;  // the files take turns: the search starts after the last one written
  for (;;) {
    m_changed.wait(lock, [&] { return m_waiting > 0 || m_stopping; });
    if (m_waiting == 0) return;
    auto next = std::find_if(m_slots.upper_bound(last), m_slots.end(), [](const auto& s) { return s.second.waiting; });
    if (next == m_slots.end()) {
      next = std::ranges::find_if(m_slots, [](const auto& s) { return s.second.waiting.has_value(); });
    }
    Slot& slot = next->second;
    last = next->first;
    FileSave save = std::move(*slot.waiting);
    slot.waiting.reset();
    --m_waiting;
    std::vector<SaveDone> waiters = std::move(slot.waiters);
    slot.waiters.clear();
    save.keep_aside = save.keep_aside || slot.keep_aside_owed;
    m_writing = true;
    lock.unlock();
    Result<void> outcome = fail("the save stopped short");
    guarded(save.what + " not saved to " + save.path.string(), [&] { outcome = write_save(save); });
    const bool owed = save.keep_aside;
    save = {};  // what the text was made of goes before the lock is taken again
    for (SaveDone& done : waiters) guarded("the work after a save failed", [&] { done(outcome); });
    waiters.clear();
    lock.lock();
    slot.keep_aside_owed = owed;
    m_writing = false;
    m_changed.notify_all();
  }
}

void save_kept_file(const std::shared_ptr<StateWriter>& writer, FileSave save, bool& keep_unreadable, SaveDone done) {
  save.keep_aside = keep_unreadable;
  if (writer) {
    keep_unreadable = false;  // owed by the writer from now on
    writer->submit(std::move(save), std::move(done));
    return;
  }
  const Result<void> outcome = write_save(save);
  keep_unreadable = save.keep_aside;
  if (done) done(outcome);
}

void flush_state_writers() {
  // Each flush waits for a thread that never takes the registry's lock, so holding it is safe.
  const std::lock_guard lock(registry().mutex);
  for (StateWriter* writer : registry().writers) writer->flush();
}

}  // namespace selvanite::sync
