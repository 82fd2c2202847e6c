#include "sync/api_routes.h"

#include <algorithm>

namespace selvanite::sync {
namespace {

bool has_pool_zero_item(std::string_view path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = path.find_first_of("?&", start);
    const std::string_view piece =
        path.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
    if (piece == "pool=0") return true;
    if (cut == std::string_view::npos) return false;
    start = cut + 1;
  }
}

// A prefix that ends in "/" or "?" ends at a boundary already; any other ends at the path's end
// or before a "/" or "?" (so "/api/feedback" never lets "/api/feedback-admin" through).
bool under_prefix(std::string_view path, std::string_view prefix) {
  if (!path.starts_with(prefix)) return false;
  if (prefix.ends_with('/') || prefix.ends_with('?') || path.size() == prefix.size()) return true;
  const char next = path[prefix.size()];
  return next == '/' || next == '?';
}

bool on_route_list(std::string_view path) {
  if (path.empty()) return false;
  const bool listed = std::any_of(api_route_prefixes.begin(), api_route_prefixes.end(),
                                  [&](std::string_view prefix) { return under_prefix(path, prefix); });
  return listed || (path.starts_with(pool_matrix_prefix) && has_pool_zero_item(path));
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_lowered(std::string_view path, std::string_view needle) {
  if (needle.size() > path.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= path.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < needle.size() && same; ++j) same = ascii_lower(path[i + j]) == needle[j];
    if (same) return true;
  }
  return false;
}

// Only the path names a place on the service: the query after the first "?" is data, where a
// ".." (an opponent's name, a cursor) is no step up.
bool is_traversal(std::string_view target) {
  const std::string_view path = target.substr(0, target.find('?'));
  return path.find('\\') != std::string_view::npos || contains_lowered(path, "..") || contains_lowered(path, "%2e");
}

}  // namespace

bool is_api_route(std::string_view path) { return on_route_list(path) && !is_traversal(path); }

}  // namespace selvanite::sync
