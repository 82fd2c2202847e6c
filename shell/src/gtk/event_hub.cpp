#include "gtk/event_hub.h"

#include <algorithm>

#include "gtk/bridge_script.h"

namespace shell::gtk {

bool valid_event_name(std::string_view event) {
  if (event.empty()) return false;
  return std::ranges::all_of(event, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

// The payload crosses as JSON text in a string, which the page parses. Written as an object in the
// script, a large payload (an overlay's, several times a second) would be compiled and run as code
// on every event, since each event's script differs; reading the same text as JSON costs a fraction
// of that and leaves no compiled code behind.
std::string event_script(std::string_view event, const Json& payload) {
  return "window.__SELVANITE__&&window.__SELVANITE__.__emit(" + js_string(event) + "," +
         js_string(payload.dump(-1, ' ', false, Json::error_handler_t::replace)) + ")";
}

std::uint64_t EventHub::listen(std::string_view label, std::string_view event) {
  const std::lock_guard lock(m_mutex);
  const std::uint64_t id = m_next_id++;
  m_listeners[{std::string(label), std::string(event)}].insert(id);
  return id;
}

void EventHub::unlisten(std::string_view label, std::string_view event, std::uint64_t id) {
  const std::lock_guard lock(m_mutex);
  auto found = m_listeners.find(std::pair{std::string(label), std::string(event)});
  if (found == m_listeners.end()) return;
  found->second.erase(id);
  if (found->second.empty()) m_listeners.erase(found);
}

void EventHub::forget_window(std::string_view label) {
  const std::lock_guard lock(m_mutex);
  std::erase_if(m_listeners, [&](const auto& entry) { return entry.first.first == label; });
}

bool EventHub::listens(std::string_view label, std::string_view event) const {
  const std::lock_guard lock(m_mutex);
  return m_listeners.contains(std::pair{std::string(label), std::string(event)});
}

std::vector<std::string> EventHub::windows_listening(std::string_view event) const {
  const std::lock_guard lock(m_mutex);
  std::vector<std::string> labels;
  for (const auto& [key, ids] : m_listeners) {
    if (key.second == event) labels.push_back(key.first);
  }
  return labels;
}

}  // namespace shell::gtk
