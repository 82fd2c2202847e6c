#pragma once
// Which page listens to which event: events go only to windows whose page listens to them. A
// page's listeners end when the page is replaced (reload, navigation) or its window goes.
// Thread-safe.
#include <glib.h>

#include <cstdint>
#include <map>
#include <memory>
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

// The function that hands an event to the page's listeners, called with two string arguments:
// `name`, the event's name, and `json`, its payload as JSON text. Its text is the same for every
// event, so the page compiles it once and reads each payload with the JSON parser rather than
// compiling it as a script of its own.
inline constexpr std::string_view emit_function_body =
    "window.__SELVANITE__&&window.__SELVANITE__.__emit(name,JSON.parse(json))";

// That function's arguments for one event, as the web view takes them: a dictionary of the two
// strings. The payload's text that is not UTF-8 is replaced, as a string argument must be UTF-8.
// Never changed once made, so it may be made on any thread and handed to several windows.
using EventArguments = std::shared_ptr<GVariant>;
[[nodiscard]] EventArguments event_arguments(std::string_view event, const Json& payload);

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
