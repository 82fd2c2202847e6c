#pragma once
// The scripts injected at document start into the top frame of the program's own pages.
//
// The page's world gets one global, `window.__SELVANITE__`:
//   invoke(name, args)              -> Promise of the command's JSON answer; rejects with its
//                                      rejection value (a text for the program's commands)
//   invokeRaw(name, body, headers)  -> the same with a raw byte body (Uint8Array or text) and
//                                      request headers; travels as a POST to /__invoke/NAME
//   listen(event, callback)         -> Promise of a function that ends the listening; the
//                                      callback gets the event's JSON payload
//   label                           -> the window's label
// It hands requests over, as DOM events, to a script in a world of its own that alone reaches
// the native message handler and alone knows the invoke key: sub-frames and the page's world
// can neither see the handler nor read the key.
#include <span>
#include <string>
#include <string_view>

namespace shell::gtk {

inline constexpr const char* bridge_world = "selvanite-bridge";
inline constexpr const char* message_handler = "selvanite";

// A text as a JavaScript string literal (JSON's quoting; text that is not UTF-8 is replaced).
[[nodiscard]] std::string js_string(std::string_view text);

[[nodiscard]] std::string page_world_script(std::string_view label, std::span<const std::string> plugin_scripts);
[[nodiscard]] std::string bridge_world_script(std::string_view invoke_key);

}  // namespace shell::gtk
