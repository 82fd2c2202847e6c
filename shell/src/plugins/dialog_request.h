#pragma once
// What a page asks of the dialog plugin, decoded from its arguments, and the answers it gets.
//
// "plugin:dialog|message": {message, title?, kind?: "info" | "warning" | "error",
//   buttons?: "ok" | "ok-cancel" | "yes-no"} -> "ok", "cancel", "yes" or "no".
// "plugin:dialog|open": {title?, defaultPath?, directory?, multiple?, filters?: [{name,
//   extensions: [...]}]} -> null (cancelled), a path, or a list of paths when multiple.
// "plugin:dialog|save": {title?, defaultPath?, filters?} -> null or a path.
// The arguments may also come wrapped as {options: {...}}.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace shell::plugins {

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo };

struct MessageRequest {
  std::string message;
  std::optional<std::string> title;
  MessageKind kind = MessageKind::Info;
  MessageButtons buttons = MessageButtons::Ok;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" for every file
};

struct FileRequest {
  bool save = false;
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
};

[[nodiscard]] selvanite::Result<MessageRequest> decode_message_request(const nlohmann::json& args);
[[nodiscard]] selvanite::Result<FileRequest> decode_file_request(const nlohmann::json& args, bool save);

// The chosen button as the page gets it; accepted is false when the dialog was dismissed.
[[nodiscard]] std::string message_answer(MessageButtons buttons, bool accepted);
// The chosen paths as the page gets them (none: cancelled).
[[nodiscard]] nlohmann::json file_answer(const FileRequest& request, const std::vector<std::string>& paths);

}  // namespace shell::plugins
