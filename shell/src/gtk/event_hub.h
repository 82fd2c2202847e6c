#pragma once
// Which page listens to which event: events go only to windows whose page listens to them. A
// page's listeners end when the page is replaced (reload, navigation) or its window goes.
// Thread-safe.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/app.h"

namespace shell::gtk {

// Event names: letters, digits, "-", "/", ":" and "_", at least one.
[[nodiscard]] bool valid_event_name(std::string_view event);

// The script that hands an event to the page's listeners.
[[nodiscard]] std::string event_script(std::string_view event, const Json& payload);

class EventHub {
 public:
  // Returns the id that ends this listening.
  std::uint64_t listen(std::string_view label, std::string_view event);
  void unlisten(std::string_view label, std::string_view event, std::uint64_t id);
  void forget_window(std::string_view label);

  [[nodiscard]] bool listens(std::string_view label, std::string_view event) const;
  [[nodiscard]] std::vector<std::string> windows_listening(std::string_view event) const;

 private:
  mutable std::mutex m_mutex;
  std::uint64_t m_next_id = 1;
  // (label, event) -> ids
  std::map<std::pair<std::string, std::string>, std::set<std::uint64_t>, std::less<>> m_listeners;
};

}  // namespace shell::gtk
