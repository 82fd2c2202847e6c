#include "rooms/path_text.h"

#include <vector>

namespace selvanite::rooms {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_drive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

struct Components {
  bool rooted = false;
  std::vector<std::string_view> parts;
  bool operator==(const Components&) const = default;
};

Components components(std::string_view path) {
  Components out;
  out.rooted = !path.empty() && is_separator(path.front());
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    // A leading "." of a relative path is a component of its own; any other "." is not.
    const bool leading_dot = part == "." && start == 0;
    if (!part.empty() && (part != "." || leading_dot)) out.parts.push_back(part);
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string_view file_name(std::string_view path) {
  if (path.starts_with("\\\\")) {
    // \\server\share is the start of the path, not a name in it.
    std::size_t skipped = 0;
    std::size_t i = 2;
    while (i < path.size() && skipped < 2) {
      while (i < path.size() && !is_separator(path[i])) ++i;
      ++skipped;
      if (i < path.size()) ++i;
    }
    path = i >= path.size() ? std::string_view() : path.substr(i);
  } else if (is_drive(path)) {
    path.remove_prefix(2);
  }
  const auto parts = components(path).parts;
  if (parts.empty() || parts.back() == ".." || parts.back() == ".") return {};
  return parts.back();
}

std::string_view file_stem(std::string_view name) {
  if (name == "..") return name;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::string_view file_extension(std::string_view name) {
  if (name == "..") return {};
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool same_path_text(std::string_view a, std::string_view b) { return components(a) == components(b); }

std::string path_key(std::string_view path) {
  const Components parts = components(path);
  // Components hold no separator, so joining them with one keeps them apart.
  std::string key = parts.rooted ? "/" : "";
  for (std::size_t i = 0; i < parts.parts.size(); ++i) {
    if (i > 0) key.push_back('/');
    key.append(parts.parts[i]);
  }
  return key;
}

}  // namespace selvanite::rooms
