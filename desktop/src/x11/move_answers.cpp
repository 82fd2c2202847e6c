#include "x11/move_answers.h"

#include <algorithm>
#include <vector>

namespace desktop::x11 {

xcb_window_t top_level_of(Connection& c, xcb_window_t window) {
  xcb_window_t w = window;
  // Window managers nest a client a few levels deep at most.
  for (int depth = 0; depth < 8; ++depth) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.xcb(), xcb_query_tree(c.xcb(), w), nullptr));
    if (!tree) {
      return 0;
    }
    if (tree->parent == tree->root || tree->parent == XCB_NONE) {
      return w;
    }
    w = tree->parent;
  }
  return 0;
}

void MoveAnswers::follow(xcb_window_t client, xcb_window_t top) { m_answers.insert_or_assign(client, Answer{top}); }

void MoveAnswers::forget(xcb_window_t client) { m_answers.erase(client); }

void MoveAnswers::on_event(const XEvent& event, xcb_window_t root) {
  if (event.type == ConfigureNotify) {
    const XConfigureEvent& c = event.xconfigure;
    const auto w = static_cast<xcb_window_t>(c.window);
    // The client's own structure events, and the root's for its children (a client without a
    // window manager is its own top-level window and reports through both).
    if (c.event == c.window) {
      if (const auto found = m_answers.find(w); found != m_answers.end()) {
        found->second.client_seen = true;
      }
    }
    if (c.event == root) {
      for (auto& [client, answer] : m_answers) {
        if (answer.top == w) {
          answer.top_seen = true;
        }
      }
    }
    return;
  }
  if (event.type == DestroyNotify && event.xdestroywindow.event == event.xdestroywindow.window) {
    // Nothing more will come of a window that is gone.
    if (const auto found = m_answers.find(static_cast<xcb_window_t>(event.xdestroywindow.window));
        found != m_answers.end()) {
      found->second.client_seen = true;
      found->second.top_seen = true;
    }
  }
}

bool MoveAnswers::seen(xcb_window_t client) const {
  const auto found = m_answers.find(client);
  return found == m_answers.end() || (found->second.client_seen && found->second.top_seen);
}

bool MoveAnswers::all_seen() const {
  return std::ranges::all_of(m_answers,
                             [](const auto& entry) { return entry.second.client_seen && entry.second.top_seen; });
}

std::vector<xcb_window_t> MoveAnswers::clients() const {
  std::vector<xcb_window_t> out;
  for (const auto& [client, answer] : m_answers) {
    out.push_back(client);
  }
  return out;
}

}  // namespace desktop::x11
