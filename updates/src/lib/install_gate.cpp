#include "updates/install_gate.h"

#include <condition_variable>
#include <mutex>

namespace selvanite::updates {
namespace {

// Process-wide; the program's own application is the only one outside tests, where each case
// has its own and no state of one reaches the next.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool turn_taken = false;                // an Update call is under way
  bool launching = false;                 // a taker is starting an installer
  std::weak_ptr<shell::AppCore> started;  // an installer started for this application
  std::weak_ptr<shell::AppCore> closed;   // this application's main window closed

  static bool is(const std::weak_ptr<shell::AppCore>& which, const shell::AppHandle& app) {
    const auto core = which.lock();
    return core && core == app.core();
  }
};

Gate& gate() {
  static Gate instance;
  return instance;
}

// A launch under way; it ends however the launch leaves.
class Launching {
 public:
  Launching(Gate& gate, const shell::AppHandle& app) : m_gate(gate), m_app(app) {}
  Launching(const Launching&) = delete;
  Launching& operator=(const Launching&) = delete;
  ~Launching() {
    {
      const std::lock_guard lock(m_gate.mutex);
      m_gate.launching = false;
      if (started) m_gate.started = m_app.core();
    }
    m_gate.changed.notify_all();
  }
  bool started = false;  // the launch started an installer

 private:
  Gate& m_gate;
  const shell::AppHandle& m_app;
};

}  // namespace

InstallTurn::~InstallTurn() {
  Gate& g = gate();
  {
    const std::lock_guard lock(g.mutex);
    g.turn_taken = false;
  }
  g.changed.notify_all();
}

std::unique_ptr<InstallTurn> take_install_turn(const shell::AppHandle& app) {
  Gate& g = gate();
  std::unique_lock lock(g.mutex);
  g.changed.wait(lock, [&g] { return !g.turn_taken; });
  if (Gate::is(g.started, app) || Gate::is(g.closed, app)) return nullptr;
  g.turn_taken = true;
  return std::make_unique<InstallTurn>();
}

bool launch_once(const shell::AppHandle& app, InstallTaker taker, const std::function<bool()>& launch) {
  Gate& g = gate();
  {
    std::unique_lock lock(g.mutex);
    g.changed.wait(lock, [&g] { return !g.launching; });
    if (Gate::is(g.started, app)) return false;
    if (taker == InstallTaker::update_command && Gate::is(g.closed, app)) return false;
    if (taker == InstallTaker::main_close) g.closed = app.core();
    g.launching = true;
  }
  Launching running(g, app);
  running.started = launch();
  return true;
}

}  // namespace selvanite::updates
