#include "plugins/dialog_request.h"

#include "base/json_reader.h"

namespace shell::plugins {
namespace {

using Json = nlohmann::json;
namespace reader = selvanite::json_reader;
using selvanite::fail;
using selvanite::Result;

const Json& unwrap(const Json& args) {
  if (args.is_object()) {
    const auto options = args.find("options");
    if (options != args.end() && options->is_object()) return *options;
  }
  return args;
}

const Json* member(const Json& args, const char* key) {
  const auto found = args.find(key);
  return found == args.end() || found->is_null() ? nullptr : &*found;
}

Result<std::optional<std::string>> optional_text(const Json& args, const char* key) {
  const Json* value = member(args, key);
  if (value == nullptr) return std::optional<std::string>{};
  if (!value->is_string()) return fail(reader::invalid_type(*value, "a string"));
  return std::optional<std::string>(value->get<std::string>());
}

Result<bool> flag(const Json& args, const char* key) {
  const Json* value = member(args, key);
  if (value == nullptr) return false;
  if (!value->is_boolean()) return fail(reader::invalid_type(*value, "a boolean"));
  return value->get<bool>();
}

// "OkCancel", "ok-cancel" and "ok_cancel" name the same thing.
std::string token(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '-' || c == '_') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

Result<std::vector<FileFilter>> filters_of(const Json& args) {
  std::vector<FileFilter> filters;
  const Json* list = member(args, "filters");
  if (list == nullptr) return filters;
  if (!list->is_array()) return fail(reader::invalid_type(*list, "a sequence"));
  for (const Json& item : *list) {
    if (!item.is_object()) return fail(reader::invalid_type(item, "struct DialogFilter"));
    FileFilter filter;
    auto name = optional_text(item, "name");
    if (!name) return std::unexpected(name.error());
    filter.name = name->value_or("");
    const Json* extensions = member(item, "extensions");
    if (extensions == nullptr) return fail(reader::missing_field("extensions"));
    if (!extensions->is_array()) return fail(reader::invalid_type(*extensions, "a sequence"));
    for (const Json& extension : *extensions) {
      if (!extension.is_string()) return fail(reader::invalid_type(extension, "a string"));
      std::string text = extension.get<std::string>();
      if (text.starts_with(".")) text.erase(0, 1);
      filter.extensions.push_back(std::move(text));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace

Result<MessageRequest> decode_message_request(const Json& raw) {
  const Json& args = unwrap(raw);
  if (!args.is_object()) return fail(reader::invalid_type(args, "struct MessageDialogOptions"));
  MessageRequest request;
  const Json* message = member(args, "message");
  if (message == nullptr) return fail(reader::missing_field("message"));
  if (!message->is_string()) return fail(reader::invalid_type(*message, "a string"));
  request.message = message->get<std::string>();
  auto title = optional_text(args, "title");
  if (!title) return std::unexpected(title.error());
  request.title = *title;

  auto kind = optional_text(args, "kind");
  if (!kind) return std::unexpected(kind.error());
  if (*kind) {
    const std::string k = token(**kind);
    if (k == "info") request.kind = MessageKind::Info;
    else if (k == "warning") request.kind = MessageKind::Warning;
    else if (k == "error") request.kind = MessageKind::Error;
    else return fail("unknown variant `" + **kind + "`, expected one of `info`, `warning`, `error`");
  }
  auto buttons = optional_text(args, "buttons");
  if (!buttons) return std::unexpected(buttons.error());
  if (*buttons) {
    const std::string b = token(**buttons);
    if (b == "ok") request.buttons = MessageButtons::Ok;
    else if (b == "okcancel") request.buttons = MessageButtons::OkCancel;
    else if (b == "yesno") request.buttons = MessageButtons::YesNo;
    else {
      return fail("unknown variant `" + **buttons + "`, expected one of `ok`, `ok-cancel`, `yes-no`");
    }
  }
  return request;
}

Result<FileRequest> decode_file_request(const Json& raw, bool save) {
  const Json& args = unwrap(raw);
  FileRequest request;
  request.save = save;
  if (raw.is_null()) return request;
  if (!args.is_object()) return fail(reader::invalid_type(args, "struct DialogOptions"));
  auto title = optional_text(args, "title");
  if (!title) return std::unexpected(title.error());
  request.title = *title;
  auto path = optional_text(args, "defaultPath");
  if (!path) return std::unexpected(path.error());
  request.default_path = *path;
  auto filters = filters_of(args);
  if (!filters) return std::unexpected(filters.error());
  request.filters = std::move(*filters);
  if (!save) {
    auto directory = flag(args, "directory");
    if (!directory) return std::unexpected(directory.error());
    request.directory = *directory;
    auto multiple = flag(args, "multiple");
    if (!multiple) return std::unexpected(multiple.error());
    request.multiple = *multiple;
  }
  return request;
}

std::string message_answer(MessageButtons buttons, bool accepted) {
  switch (buttons) {
    case MessageButtons::Ok: return "ok";
    case MessageButtons::OkCancel: return accepted ? "ok" : "cancel";
    case MessageButtons::YesNo: return accepted ? "yes" : "no";
  }
  return "ok";
}

Json file_answer(const FileRequest& request, const std::vector<std::string>& paths) {
  if (paths.empty()) return nullptr;
  if (request.multiple) return paths;
  return paths.front();
}

}  // namespace shell::plugins
