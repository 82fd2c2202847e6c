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

void StateWriter::submit(StateSnapshot snapshot) {
  {
    const std::lock_guard lock(m_mutex);
    if (m_waiting) snapshot.keep_aside = snapshot.keep_aside || m_waiting->keep_aside;
    m_waiting = std::move(snapshot);
  }
  m_changed.notify_all();
}

void StateWriter::flush() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return !m_waiting && !m_writing; });
}

void StateWriter::run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [&] { return m_waiting || m_stopping; });
    if (!m_waiting) return;
    StateSnapshot snapshot = std::move(*m_waiting);
    m_waiting.reset();
    snapshot.keep_aside = snapshot.keep_aside || m_keep_aside_owed;
    m_writing = true;
    lock.unlock();
    try {
      write_state(snapshot);
    } catch (const std::exception& error) {
      log_error("state not saved to " + snapshot.path.string(), error.what());
    } catch (...) {
      log_error("state not saved to " + snapshot.path.string(), "unknown exception");
    }
    const bool owed = snapshot.keep_aside;
    snapshot = {};  // the last share of the sent table goes before the lock is taken again
    lock.lock();
    m_keep_aside_owed = owed;
    m_writing = false;
    m_changed.notify_all();
  }
}

void flush_state_writers() {
  // Each flush waits for a thread that never takes the registry's lock, so holding it is safe.
  const std::lock_guard lock(registry().mutex);
  for (StateWriter* writer : registry().writers) writer->flush();
}

}  // namespace selvanite::sync
