#include "gtk/ui_queue.h"

#include <glib.h>

#include <exception>

#include "base/log.h"

namespace shell::gtk {

struct UiQueue::State {
  struct Item {
    std::function<void()> run;
    std::function<void()> drop;
  };
  std::mutex mutex;
  std::deque<Item> items;
  bool scheduled = false;
  bool closed = false;
};

namespace {

gboolean drain(gpointer data) {
  auto& state = *static_cast<std::shared_ptr<UiQueue::State>*>(data);
  std::deque<UiQueue::State::Item> items;
  {
    const std::lock_guard lock(state->mutex);
    items.swap(state->items);
    state->scheduled = false;
  }
  for (auto& item : items) {
    try {
      item.run();
    } catch (const std::exception& error) {
      selvanite::log_error("work on the event-loop thread failed", error.what());
    } catch (...) {
      selvanite::log_error("work on the event-loop thread failed", "unknown exception");
    }
  }
  return G_SOURCE_REMOVE;
}

void release(gpointer data) { delete static_cast<std::shared_ptr<UiQueue::State>*>(data); }

}  // namespace

UiQueue::UiQueue() : m_main_thread(std::this_thread::get_id()), m_state(std::make_shared<State>()) {}

UiQueue::~UiQueue() { close(); }

selvanite::Result<void> UiQueue::post(std::function<void()> work) { return enqueue(std::move(work), nullptr); }

selvanite::Result<void> UiQueue::enqueue(std::function<void()> run, std::function<void()> drop) {
  {
    const std::lock_guard lock(m_state->mutex);
    if (m_state->closed) return selvanite::fail("the event loop has ended");
    m_state->items.push_back({std::move(run), std::move(drop)});
    if (m_state->scheduled) return {};
    m_state->scheduled = true;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, drain, new std::shared_ptr<State>(m_state), release);
  return {};
}

void UiQueue::close() {
  std::deque<State::Item> items;
  {
    const std::lock_guard lock(m_state->mutex);
    m_state->closed = true;
    items.swap(m_state->items);
  }
  for (auto& item : items) {
    if (item.drop) item.drop();
  }
}

}  // namespace shell::gtk
