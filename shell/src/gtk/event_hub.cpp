#include "gtk/event_hub.h"

#include <algorithm>

namespace shell::gtk {

bool valid_event_name(std::string_view event) {
  if (event.empty()) return false;
  return std::ranges::all_of(event, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

EventArguments event_arguments(std::string_view event, const Json& payload) {
  // Event names are checked where pages name them; one named elsewhere still never breaks the call.
  char* name = g_utf8_make_valid(event.data(), static_cast<gssize>(event.size()));
  const std::string json = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_take_string(name));
  g_variant_builder_add(&builder, "{sv}", "json", g_variant_new_string(json.c_str()));
  return {g_variant_ref_sink(g_variant_builder_end(&builder)), g_variant_unref};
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
